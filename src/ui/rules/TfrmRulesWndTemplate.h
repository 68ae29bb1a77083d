// The base of the two rules windows: the list of rule sentences in evaluation order, the
// arrows that reorder it, and "&New", "&Properties", "&Delete", "&Close". Each derived
// window supplies its rules (a cRulesManager) and opens its own editor.
#pragma once

#include <QDialog>

#include "ui/rules/RulePlace.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class cRulesManager;

class TfrmRulesWndTemplate : public QDialog {
    Q_OBJECT
  public:
    // Saves the window's size ("RulesWindow").
    ~TfrmRulesWndTemplate() override;

    // The focused line, -1 when none.
    int FocusedRule() const;
    void MoveUp();
    void MoveDown();
    void DeleteRule();

    QLabel* lblTitle;
    QLabel* lblDescription;
    QTreeWidget* RulesList;
    QPushButton* btnNew;
    QPushButton* btnProperties;
    QPushButton* btnDelete;
    QPushButton* btnClose;
    QPushButton* btnMoveUp;
    QPushButton* btnMoveDown;

  protected:
    TfrmRulesWndTemplate(TRulePlace place, QWidget* parent);
    // Loads the rules from their file and fills the list; called by the derived window once
    // its rules exist.
    void Start(cRulesManager& rules);
    // Fills the list again and focuses line `focus` (the last one when past the end). After a
    // new, changed or deleted rule the list is filled anew from its first line.
    void Fill(int focus);
    const TRulePlace& Place() const { return place_; }

    virtual void NewRule() = 0;
    virtual void EditRule(int index) = 0;

  private:
    void BuildButtons();
    void UpdateButtons();
    void Focus(int index);

    TRulePlace place_;
    cRulesManager* rules_ = nullptr;
};
