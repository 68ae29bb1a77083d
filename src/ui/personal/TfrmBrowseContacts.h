// The contact browser: pick contacts from the groups into a chosen list whose addresses
// become a recipients text. A view over cContactBrowser.
#pragma once

#include <QDialog>

#include "personal/cContactBrowser.h"

class QListWidget;
class QPushButton;
class QSplitter;
class QTreeWidget;

class TfrmBrowseContacts : public QDialog {
    Q_OBJECT
  public:
    // Lists the groups of ContactGroups(); size and pane sizes come from the options file
    // of Locations() and go back there when the dialog closes, with either button.
    explicit TfrmBrowseContacts(QWidget* parent = nullptr);

    // The chosen addresses joined by ",".
    std::string Result() const { return browser_.Result(); }

    void AddSelected();
    void AddAll();
    void RemoveSelected();
    void RemoveAll();

    QListWidget* lstGroups;
    QTreeWidget* lstContacts;  // the contacts of the focused group
    QTreeWidget* lstChosen;
    QPushButton* btnAdd;
    QPushButton* btnAddAll;
    QPushButton* btnRemove;
    QPushButton* btnRemoveAll;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void done(int result) override;

  private:
    void BuildLayout();
    void ApplyLayout();
    void GroupChanged();
    // Shows the browser's lists, focusing the rows given (a row out of range: none).
    void ShowLists(int availableFocus, int chosenFocus);
    void UpdateButtons();

    cContactBrowser browser_;
    QSplitter* groupSplitter_;
    QSplitter* contactSplitter_;
};
