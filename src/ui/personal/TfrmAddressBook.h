// The address book window: the groups at the left, the contacts of the focused group at
// the right with the details of the focused contact below. Contacts are dragged onto a
// group to move them there (with Ctrl: to copy them). Every change goes through the
// contact routines of the core, which tell the contact views; this window is one of them
// and refills what it shows. Its commands are one actions table
// (TfrmAddressBookCommands.cpp). Questions go through the prompter given.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "personal/ContactViews.h"
#include "ui/widgets/ActionTable.h"

class IPrompter;
class QLabel;
class QMenu;
class ICompositionOpener;
class QPlainTextEdit;
class QToolBar;
class QTreeWidgetItem;
class TContactListWidget;
class TGroupListWidget;
class TNameOnlyDelegate;
class TQtPrompter;

class TfrmAddressBook : public QMainWindow, public IContactView {
    Q_OBJECT
  public:
    // Reads its position, column layout and toolbar layout from the settings and focuses
    // the first group. `opener` (not owned) starts the messages it sends; `prompter` (not
    // owned) asks the questions, without one message boxes do. Closing the window frees it.
    explicit TfrmAddressBook(ICompositionOpener& opener, QWidget* owner = nullptr,
                             IPrompter* prompter = nullptr);
    ~TfrmAddressBook() override;

    const TActionTable& Actions() const { return *actions_; }
    // The focused group, and the names of the selected contacts in selection order.
    std::string FocusedGroup() const;
    std::vector<std::string> SelectedNames() const;

    // A drag of the selected contacts starts and ends (the contact list calls these).
    void BeginContactDrag();
    void EndContactDrag();
    bool CanDropOn(int groupRow) const;
    // Copies (Ctrl) or moves the selected contacts to the group at `groupRow`.
    void DropOn(int groupRow, bool copy);

    // --- commands ---
    void NewContactCommand();
    void PropertiesCommand();
    void DeleteContactsCommand();
    void SendMailCommand();
    void VisitHomePageCommand();
    void NewGroupCommand();
    void RenameGroupCommand();
    void DeleteGroupCommand();
    void SendMailToGroupCommand();

    // --- IContactView ---
    void GroupContactsChanged(const std::string& group) override;
    void ContactGroupsChanged() override;

    static constexpr TActionState kOnContact = 1u << 0;    // a contact is focused
    static constexpr TActionState kHasEmail = 1u << 1;     // ... with an address
    static constexpr TActionState kHasHomePage = 1u << 2;  // ... with a home page

    TGroupListWidget* lstGroups;
    TContactListWidget* lstContacts;
    QPlainTextEdit* memHomeInfo;
    QPlainTextEdit* memContactingInfo;
    QMenu* popGroups;
    QMenu* popContacts;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildLayout();
    QWidget* BuildContactSide();
    void BuildCommands();
    void ReadSettings();
    void SaveSettings();
    // Fills the contact list with the focused group's contacts and focuses `keep` when it
    // is there, else the first line.
    void FillContacts(const QString& keep = QString());
    void RefillGroups();
    void ContactFocusChanged();
    void ContactRenamed(QTreeWidgetItem* item, int column);
    void GroupRenamed(int row);
    void Guarded(const std::function<void()>& work);
    std::string GroupFile() const;

    ICompositionOpener& opener_;
    std::unique_ptr<TQtPrompter> ownPrompter_;
    IPrompter* prompter_;
    std::unique_ptr<TActionTable> actions_;
    QToolBar* toolbar_ = nullptr;
    TNameOnlyDelegate* nameDelegate_ = nullptr;
    QByteArray loadedToolbarState_;
    QString renameFrom_;      // the contact whose in-place rename runs
    int dragSourceRow_ = -1;  // the focused group when a drag started
    bool suspendRefill_ = false;
    bool filling_ = false;
};
