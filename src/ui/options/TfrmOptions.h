// The options dialog: one page per group of settings, every control named after the
// key it edits (the table of app/OptionsDialogData.h). It reads the options file when it
// opens and, on OK, writes every key it shows; Cancel writes nothing. What the program
// must do about the new values (restart timers, new fonts, a restart for a new mail
// folder) is for the caller, from Changes().
#pragma once

#include <QDialog>
#include <array>

#include "app/OptionsDialogData.h"

class IPrompter;
class QLabel;
class QListWidget;
class QStackedWidget;

class TfrmOptions : public QDialog {
    Q_OBJECT
  public:
    // Reads Locations().OptionsFile. Problems with the values go to `prompter` (not
    // owned), failures to write the file to ReportError; either keeps the dialog open.
    explicit TfrmOptions(IPrompter& prompter, QWidget* parent = nullptr);

    // The font of a "..." button, as the font chooser gives it.
    void ChooseFont(FontSlot slot, const QFont& font);
    // Valid after OK.
    const OptionChanges& Changes() const { return changes_; }

    QListWidget* lstPages;
    QStackedWidget* pages;

  public slots:
    void accept() override;

  private:
    void BuildPages();
    QWidget* FontsPage();
    QWidget* PrintingPage();
    QWidget* FontRow(FontSlot slot);
    void ShowValues();
    void TakeValues();
    void ShowFont(FontSlot slot);
    void AskFont(FontSlot slot);
    void ConnectEnabling();

    IPrompter& prompter_;
    TOptionsDialogData data_;
    OptionChanges changes_;
    std::array<QLabel*, fsCount> fontLabels_{};
};
