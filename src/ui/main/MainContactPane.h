// The main window's contact pane: the group box and the contacts of the chosen group, its
// commands and popups, the tray's contacts menu, and the senders added to the address
// book. At creation it loads the contact groups and chooses the group the pane showed at
// the last close ("ContactPane"/"LastSelectedGroup"). It is a contact view: changes made
// anywhere to the group it shows refill it.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "personal/ContactViews.h"
#include "ui/rules/RulePlace.h"
#include "ui/widgets/ActionTable.h"

class ICompositionOpener;
class IPrompter;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QWidget;
class TAddressBookSlot;
class TNameOnlyDelegate;

// The main window's commands that open the address book ("Address Book", Ctrl+Shift+B).
std::vector<TActionRow> AddressBookCommandRows(QWidget& window, TAddressBookSlot& addressBook);

// What the pane reaches beyond its lists: the questions, the messages it starts, the
// address book window and where the rule editor finds the mailboxes. None is owned.
struct TContactPaneLinks {
    IPrompter& prompter;
    ICompositionOpener& opener;
    TAddressBookSlot& addressBook;
    std::function<TRulePlace()> rulePlace;
};

class TMainContactPane : public QObject, public IContactView {
    Q_OBJECT
  public:
    // None of the arguments is owned; all outlive the pane. `hidePane` hides the pane as
    // View > "&Contact Pane" does.
    TMainContactPane(QWidget& window, QComboBox& groups, QListWidget& contacts,
                     TContactPaneLinks links, std::function<void()> hidePane);
    ~TMainContactPane() override;

    const TActionTable& Actions() const { return *actions_; }
    std::string CurrentGroup() const;
    // Fills the contact list with the group's contacts shown on the pane, sorted by name.
    void LoadContactPane(const std::string& group);

    // --- commands ---
    void NewContactCommand();
    void SendMailCommand();
    void VisitHomePageCommand();
    void SendMailToGroupCommand();
    void RuleCommand();
    void PropertiesCommand();
    void RenameCommand();
    void DeleteCommand();
    // Adds senders (name, address) to the current group: one through the new-contact
    // dialog, several directly, leaving names in use as they are.
    void AddSenders(const std::vector<std::pair<std::string, std::string>>& senders);
    // The tray's "Contacts" submenu: the address book, then one item per contact of the
    // main group, each opening a message to the contact.
    void FillTrayContacts(QMenu& menu);

    // --- IContactView ---
    void GroupContactsChanged(const std::string& group) override;
    void ContactGroupsChanged() override;

    QMenu* popContact;
    QMenu* popContactPane;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillGroupBox(const std::string& select);
    void ContactRenamed(QListWidgetItem* item);
    void Popup(const QPoint& at);
    std::vector<std::string> SelectedNames() const;
    std::string FocusedName() const;
    std::string GroupFile() const;

    QWidget& window_;
    QComboBox& groups_;
    QListWidget& contacts_;
    IPrompter& prompter_;
    TContactPaneLinks links_;
    std::function<void()> hidePane_;
    std::unique_ptr<TActionTable> actions_;
    TNameOnlyDelegate* nameDelegate_;
    QString renameFrom_;
    bool filling_ = false;
};
