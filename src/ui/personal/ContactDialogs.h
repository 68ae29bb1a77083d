// The contact dialogs as the rest of the program opens them, and the one address book
// window. Each routine tells the contact views (ContactViews.h) what it changed.
#pragma once

#include <QPointer>
#include <string>

#include "personal/cContact.h"

class ICompositionOpener;
class IPrompter;
class QWidget;
class TfrmAddressBook;

// The properties dialog on the stored contact `name` of `group` ("Send Mail" opens through
// `opener`); on OK the record is written back into the group's file. Returns whether OK
// was pressed and the contact was written (a write failure is reported).
bool EditContactProperties(QWidget* owner, ICompositionOpener& opener, const std::string& name,
                           const std::string& group);

// The new-contact dialog with the edits pre-filled and `group` focused; on OK the contact
// is stored in the chosen group (a name in use there is asked about through `prompter`).
// Returns true with the new record and the chosen group when a contact was stored.
bool NewContactDialog(QWidget* owner, IPrompter& prompter, const std::string& group,
                      const std::string& address, const std::string& name, cContact* stored,
                      std::string* chosenGroup);

// The one address book window of the program.
class TAddressBookSlot {
  public:
    // `opener` (not owned) starts the messages the window sends.
    explicit TAddressBookSlot(ICompositionOpener& opener) : opener_(opener) {}
    // Creates the window when none is open (with `owner` as its owner), then shows and
    // focuses it. Closing it frees it.
    TfrmAddressBook* Show(QWidget* owner);
    // The open address book window, or null.
    TfrmAddressBook* Window() const;

  private:
    ICompositionOpener& opener_;
    QPointer<TfrmAddressBook> window_;
};
