// The incoming and outgoing rules windows: the base window over one kind of rules, whose
// "&New" and "&Properties" open that kind's editor. Each is made for one modal use; it
// loads its rules from their file when it is created.
#pragma once

#include <QDialog>
#include <utility>

#include "rules/cRulesManager.h"
#include "ui/rules/TfrmIncomingRule.h"
#include "ui/rules/TfrmOutgoingRule.h"
#include "ui/rules/TfrmRulesWndTemplate.h"

template <class Rule, class Editor>
class TRulesWindowOf : public TfrmRulesWndTemplate {
  public:
    cRulesManagerOf<Rule>& Rules() { return rules_; }

  protected:
    TRulesWindowOf(cRulesManagerOf<Rule> rules, TRulePlace place, const QString& caption,
                   QWidget* parent)
        : TfrmRulesWndTemplate(std::move(place), parent), rules_(std::move(rules)) {
        setWindowTitle(caption);
        Start(rules_);
    }

    void NewRule() override {
        Editor editor(Place(), this);
        if (editor.exec() == QDialog::Accepted && rules_.Add(editor.Read())) {
            Fill(0);
        }
    }
    void EditRule(int index) override {
        Editor editor(Place(), this);
        editor.Load(rules_.At(static_cast<size_t>(index)));
        if (editor.exec() == QDialog::Accepted &&
            rules_.Replace(static_cast<size_t>(index), editor.Read())) {
            Fill(0);
        }
    }

  private:
    cRulesManagerOf<Rule> rules_;
};

class TfrmIncomingRules : public TRulesWindowOf<cIncomingRule, TfrmIncomingRule> {
    Q_OBJECT
  public:
    explicit TfrmIncomingRules(const TRulePlace& place, QWidget* parent = nullptr);
};

class TfrmOutgoingRules : public TRulesWindowOf<cOutgoingRule, TfrmOutgoingRule> {
    Q_OBJECT
  public:
    explicit TfrmOutgoingRules(const TRulePlace& place, QWidget* parent = nullptr);
};
