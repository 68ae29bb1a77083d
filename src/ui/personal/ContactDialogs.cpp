/*
 * Opens the contact dialogs and keeps the single address book window. Each contact routine first
 * resolves the group to its file through ContactGroups() and returns false when there is none.
 * Reads and writes run inside ReportFailures. NotifyGroupContactsChanged is called only after a
 * store has succeeded. TAddressBookSlot holds its window through a QPointer, so a window that was
 * closed and freed reads as null and the next Show builds a new one.
 */
#include "ui/personal/ContactDialogs.h"

#include <QLineEdit>

#include "personal/ContactViews.h"
#include "personal/ContactsSupport.h"
#include "personal/ReportFailures.h"
#include "personal/SectionNames.h"
#include "personal/cContactGroups.h"
#include "ui/personal/TfrmAddContact.h"
#include "ui/personal/TfrmAddressBook.h"
#include "ui/personal/TfrmContactProperties.h"
#include "ui/widgets/UiText.h"

bool EditContactProperties(QWidget* owner, ICompositionOpener& opener, const std::string& name,
                           const std::string& group) {
    const std::string file = ContactGroups().GetGroupFile(group);
    if (file.empty()) return false;
    cContact contact;
    // A failed read is reported through ReportFailures, and the dialog is not shown.
    if (!ReportFailures("reading a contact", [&] {
            contact = ReadContact(file, name);
            return true;
        })) {
        return false;
    }
    TfrmContactProperties dialog(contact, group, opener, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    const cContact edited = dialog.Record();
    const bool written = ReportFailures("saving a contact", [&] {
        WriteContact(file, edited);
        return true;
    });
    // Only a successful write tells the views about the change.
    if (written) NotifyGroupContactsChanged(group);
    return written;
}

bool NewContactDialog(QWidget* owner, IPrompter& prompter, const std::string& group,
                      const std::string& address, const std::string& name, cContact* stored,
                      std::string* chosenGroup) {
    TfrmAddContact dialog(group, address, name, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    const std::string target = dialog.ChosenGroup();
    const std::string file = ContactGroups().GetGroupFile(target);
    if (file.empty()) return false;
    const std::string typedName = ToStd(dialog.edtName->text());
    // When AddContactDirect returns false, nothing is notified and neither out-parameter is
    // touched.
    if (!AddContactDirect(file, typedName, ToStd(dialog.edtEMail->text()), prompter)) return false;
    NotifyGroupContactsChanged(target);
    // The stored record is read back by the typed name passed through TrimName and then
    // CutContactText.
    if (stored) *stored = ReadContact(file, CutContactText(TrimName(typedName)));
    if (chosenGroup) *chosenGroup = target;
    return true;
}

TfrmAddressBook* TAddressBookSlot::Show(QWidget* owner) {
    // `owner` only matters when the window is created; later calls reuse the open window whatever
    // owner they pass.
    if (!window_) window_ = new TfrmAddressBook(opener_, owner);
    window_->show();
    window_->raise();
    window_->activateWindow();
    return window_;
}

TfrmAddressBook* TAddressBookSlot::Window() const { return window_; }
