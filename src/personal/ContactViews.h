// The windows that show contacts (the main window's contact pane, the address book) hear
// here about changes made anywhere else, so each refills what it shows of a group.
#pragma once

#include <string>

class IContactView {
  public:
    virtual ~IContactView() = default;
    // The contacts of `group` were added, changed, renamed, moved or deleted.
    virtual void GroupContactsChanged(const std::string& group) = 0;
    // A group was added, renamed or deleted (ContactGroups() has the new list).
    virtual void ContactGroupsChanged() = 0;
};

// Registers and unregisters a view (not owned). Main thread only.
void AddContactView(IContactView* view);
void RemoveContactView(IContactView* view);

// Tell every registered view; a view may unregister itself while it is told.
void NotifyGroupContactsChanged(const std::string& group);
void NotifyContactGroupsChanged();
