// What a rules window does to its list: show each rule as its sentence, reorder, add,
// replace and delete. Every change goes through the list, which saves its file at once;
// a failure to save is reported (ReportError) and the call gives false.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "rules/IncomingRules.h"
#include "rules/OutgoingRules.h"

class cRulesManager {
  public:
    virtual ~cRulesManager() = default;

    // Reads the list from its file again.
    virtual void Load() = 0;
    virtual size_t Count() const = 0;
    // The description sentence of the rule at `index`.
    virtual std::string Describe(size_t index) const = 0;
    // Exchanges two positions and saves.
    virtual bool SwapRulePositions(size_t a, size_t b) = 0;
    virtual bool Delete(size_t index) = 0;

    std::vector<std::string> Descriptions() const;
    // The position of the rule at `index` after moving it one place up (down); the first
    // rule does not move up, the last does not move down, and an index outside the list
    // stays where it is.
    int MoveUp(int index);
    int MoveDown(int index);
};

template <class Rule>
class cRulesManagerOf final : public cRulesManager {
  public:
    using Describer = std::string (*)(const Rule&);
    // `list` (not owned) outlives the manager; `activity` names the changes in reports.
    cRulesManagerOf(cRuleList<Rule>& list, Describer describe, std::string activity)
        : list_(list), describe_(describe), activity_(std::move(activity)) {}

    void Load() override {
        Guard([&] { list_.Load(); });
    }
    size_t Count() const override { return list_.Count(); }
    std::string Describe(size_t index) const override { return describe_(list_[index]); }
    bool SwapRulePositions(size_t a, size_t b) override {
        return Guard([&] { list_.Swap(a, b); });
    }
    bool Delete(size_t index) override {
        return Guard([&] { list_.Delete(index); });
    }
    const Rule& At(size_t index) const { return list_[index]; }
    bool Add(const Rule& rule) {
        return Guard([&] { list_.Add(rule); });
    }
    bool Replace(size_t index, const Rule& rule) {
        return Guard([&] { list_.Replace(index, rule); });
    }

  private:
    template <class Work>
    bool Guard(Work&& work);

    cRuleList<Rule>& list_;
    Describer describe_;
    std::string activity_;
};

using cIncomingRulesManager = cRulesManagerOf<cIncomingRule>;
using cOutgoingRulesManager = cRulesManagerOf<cOutgoingRule>;

// Managers over the process-wide lists.
cIncomingRulesManager IncomingRulesManager();
cOutgoingRulesManager OutgoingRulesManager();

// A file failure as ReportFailures reports it: false.
bool ReportRuleFailure(const std::string& activity, const std::exception& failure);

template <class Rule>
template <class Work>
bool cRulesManagerOf<Rule>::Guard(Work&& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        return ReportRuleFailure(activity_, e);
    }
}
