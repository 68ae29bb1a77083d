// An ordered list of rules kept in step with its rules file, and the keys every rule has.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/AtomicFile.h"
#include "app/IniFile.h"

// Reads the four keys that open every rule section: "Criteria" (empty), "CriteriaType"
// (0), "CriteriaField" (1) and "ActionType" (`defaultAction`) when missing.
template <class Rule>
void ReadRuleTest(const IniFile& ini, const std::string& section, int defaultAction, Rule& r) {
    r.Criteria = ini.ReadString(section, "Criteria", "");
    r.CriteriaType = static_cast<int>(ini.ReadInteger(section, "CriteriaType", 0));
    r.CriteriaField = static_cast<int>(ini.ReadInteger(section, "CriteriaField", 1));
    r.ActionType = static_cast<int>(ini.ReadInteger(section, "ActionType", defaultAction));
}

// Writes those four keys; `writeText` keeps a text on one line with its blanks.
template <class Rule, class WriteText>
void WriteRuleTest(IniFile& ini, const std::string& section, const Rule& r, WriteText writeText) {
    writeText("Criteria", r.Criteria);
    ini.WriteInteger(section, "CriteriaType", r.CriteriaType);
    ini.WriteInteger(section, "CriteriaField", r.CriteriaField);
    ini.WriteInteger(section, "ActionType", r.ActionType);
}

// The list order is the evaluation order. Every change saves the whole file before it
// returns, so the file and the list agree after each operation. The file holds one
// section per rule: reading takes every section in file order whatever its name; writing
// names them "Rule #1", "Rule #2", … The file is replaced atomically, so a crash leaves
// either the old rules or the new ones; an empty list leaves no file.
//
// `Rule` provides `static Rule Read(const IniFile&, const std::string& section)` and
// `void Write(IniFile&, const std::string& section) const`.
//
// Indexes count from 0; an index out of range changes nothing. Saving throws EFileError
// (the list has changed in memory then, the file has not). Main thread only.
template <class Rule>
class cRuleList {
  public:
    explicit cRuleList(std::string path) : path_(std::move(path)) {}

    const std::string& FileName() const { return path_; }
    const std::vector<Rule>& Rules() const { return rules_; }
    size_t Count() const { return rules_.size(); }
    const Rule& operator[](size_t index) const { return rules_[index]; }

    // Replaces the list with the file's rules; a missing file gives an empty list.
    void Load() {
        IniFile ini(path_);
        rules_.clear();
        for (const auto& section : ini.ReadSections()) rules_.push_back(Rule::Read(ini, section));
    }

    void Save() const {
        if (rules_.empty()) {
            std::error_code ec;
            std::filesystem::remove(path_, ec);
            if (ec) throw EFileError("Cannot delete '" + path_ + "': " + ec.message());
            return;
        }
        IniFile ini(path_);
        for (const auto& section : ini.ReadSections()) ini.EraseSection(section);
        for (size_t i = 0; i < rules_.size(); ++i) {
            rules_[i].Write(ini, "Rule #" + std::to_string(i + 1));
        }
        ini.UpdateFile();
    }

    void Add(const Rule& rule) {
        rules_.push_back(rule);
        Save();
    }
    void Replace(size_t index, const Rule& rule) {
        if (index >= rules_.size()) return;
        rules_[index] = rule;
        Save();
    }
    // The rules after `index` keep their order (each moves up by one), so the rule that
    // decides for a message stays the same unless it was the deleted one.
    void Delete(size_t index) {
        if (index >= rules_.size()) return;
        rules_.erase(rules_.begin() + static_cast<long>(index));
        Save();
    }
    void Swap(size_t a, size_t b) {
        if (a >= rules_.size() || b >= rules_.size()) return;
        std::swap(rules_[a], rules_[b]);
        Save();
    }

  private:
    std::string path_;
    std::vector<Rule> rules_;
};
