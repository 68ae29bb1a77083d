// The templates window, the template selection and the start of a message from a
// template.
#pragma once

#include <QDialog>
#include <string>

#include "personal/cTemplates.h"
#include "ui/personal/NameListWindow.h"

class ICompositionOpener;
class IPrompter;
class QListWidget;
class QPushButton;

// Lists the templates of Locations() by name; add, edit and delete them. Every change
// goes to the file at once and the list is filled again from it.
class TfrmTemplates : public TNameListWindow {
    Q_OBJECT
  public:
    // The delete question goes to `prompter` (not owned); without one it is a message box.
    explicit TfrmTemplates(IPrompter* prompter = nullptr, QWidget* parent = nullptr);

    void Refill();
    void AddTemplate();
    void EditFocused();
    void DeleteFocused();

    QListWidget* lstTemplates;

  private:
    cTemplates templates_;
};

// Asks which template to use; "&OK" is enabled while one is selected.
class TfrmTemplateSelection : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmTemplateSelection(QWidget* parent = nullptr);
    std::string Selected() const;

    QListWidget* lstTemplates;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Opens a new composition through `opener` from the template of Locations() named `name`.
// A text file that cannot be read is reported and nothing opens.
void LaunchTemplate(ICompositionOpener& opener, const std::string& name);
// "New message from template...": the selection, then LaunchTemplate for the choice.
void NewMessageFromTemplate(ICompositionOpener& opener, QWidget* parent);
