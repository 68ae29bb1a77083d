// What both rule editors share: the criteria part ("If the message's" field, the type and
// the criteria text), the "Then:" options, the sound and destination choosers, and the
// editor state (cRuleEditor) that every gesture updates. The incoming and outgoing
// editors only lay out their options.
#pragma once

#include <QDialog>

#include "rules/cRuleEditor.h"
#include "ui/rules/RulePlace.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmRuleEditor : public QDialog {
    Q_OBJECT
  public:
    cRuleEditor& State() { return state_; }
    const cRuleEditor& State() const { return state_; }
    // Suggestions for the criteria, one per field; applied when the editor is shown.
    void SetSuggestions(const cRuleSuggestions& suggestions) { state_.SetSuggestions(suggestions); }
    // Chooses a field as the list does (the criteria follows its suggestion while untouched).
    void ChooseField(int field);
    // A sound file chosen (as the file dialog gives it): "Play a sound" is selected.
    void ChooseSoundFile(const QString& path);
    // The option checked now: the value of its action.
    int CheckedAction() const;

    QComboBox* cboCriteriaField;
    QComboBox* cboSearchType;
    QLineEdit* edtCriteria;
    QRadioButton* optPlaySound;
    QLineEdit* edtSoundFile;
    QPushButton* btnBrowseSound;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  protected:
    TfrmRuleEditor(bool incoming, TRulePlace place, const QString& caption, QWidget* parent);
    void showEvent(QShowEvent* event) override;

    // Adds an option for `action` in the next row of the "Then:" part, followed by
    // `edit` and a "..." button when given; returns the option.
    QRadioButton* AddOption(const char* name, const char* caption, int action,
                            QLineEdit* edit = nullptr, QPushButton* browse = nullptr);
    // A read-only edit showing the destination mailbox, and its "..." button.
    void SetDestinationControls(QLineEdit* edit, QPushButton* browse);
    // Shows the state in every control.
    void ShowState();
    static QLineEdit* NewEdit(const char* name, QWidget* parent);
    static QPushButton* NewBrowseButton(const char* name, QWidget* parent);

  private:
    void BuildCriteria();
    void ShowCriteria();
    void BrowseDestination();
    void BrowseSound();

    cRuleEditor state_;
    TRulePlace place_;
    QGridLayout* thenGrid_;
    QButtonGroup* options_;
    QLineEdit* destination_ = nullptr;
};
