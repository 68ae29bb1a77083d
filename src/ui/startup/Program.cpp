/*
 * Builds the running program from its parts, putting a part of its own in place of each one not
 * supplied, and forwards the run and composition hosts' requests to the main window, folder tree
 * and runs. Construction follows dependencies: prompter, data module, folder tree, runs,
 * composition windows, opener and address book, then the main window that takes them all. The
 * destructor tears most of it down by hand in reverse.
 */
#include "ui/startup/Program.h"

#include <QApplication>

#include "app/Locations.h"
#include "store/FolderNode.h"
#include "store/FolderTree.h"
#include "ui/compose/CompositionWindows.h"
#include "ui/main/TfrmMain.h"
#include "ui/personal/AccountDialogs.h"
#include "ui/personal/ContactDialogs.h"
#include "ui/personal/TfrmSignatures.h"
#include "ui/runs/MainRuns.h"
#include "ui/widgets/QtPrompter.h"

// Members initialise in declaration order, so prompter_ can read ownPrompter_ and data_ then
// receives whichever prompter is in use.
TProgram::TProgram(const TProgramParts& parts)
    : ownPrompter_(parts.prompter ? nullptr : std::make_unique<TQtPrompter>()),
      prompter_(parts.prompter ? parts.prompter : ownPrompter_.get()),
      data_(prompter_) {
    tree_ = std::make_unique<TFolderTree>(Locations().MailDir, Locations().OptionsFile, data_,
                                          prompter_);
    if (!parts.runs) ownRuns_ = std::make_unique<TMainRuns>(*this, *prompter_);
    runs_ = parts.runs ? parts.runs : ownRuns_.get();
    compositions_ = std::make_unique<TCompositionWindows>(*this);
    opener_ = parts.opener ? parts.opener : compositions_.get();
    addressBook_ = std::make_unique<TAddressBookSlot>(*opener_);
    main_ = std::make_unique<TfrmMain>(TMainWindowParts{*prompter_, data_, *tree_, *runs_, *opener_,
                                                        *compositions_, *addressBook_});
    // The own prompter gets the main window as parent only once that window exists.
    if (ownPrompter_) ownPrompter_->SetParent(main_.get());
}

TProgram::~TProgram() {
    // The windows that store through the data module or report to the main window go
    // first, the main window (which closes every mailbox) before the tree and the data.
    compositions_.reset();
    ownRuns_.reset();
    // The prompter lets go of the main window before main_ is reset, so it never keeps a destroyed
    // parent.
    if (ownPrompter_) ownPrompter_->SetParent(nullptr);
    main_.reset();
    tree_.reset();
}

std::string TProgram::UnsentMailboxFile() const { return main_->UnsentMailboxFile(); }

void TProgram::SetFetchStatus(const QString& text) { main_->SetFetchStatus(text); }

void TProgram::SetSendStatus(const QString& text) { main_->SetSendStatus(text); }

void TProgram::SetTrayState(int picture, const QString& tooltip) {
    main_->SetTrayState(picture, tooltip);
}

bool TProgram::SendUnsent() { return runs_->SendUnsentMessages(); }

bool TProgram::WorkOffline() const { return main_->WorkOffline(); }

bool TProgram::PromptGoOnline() { return main_->PromptGoOnline(); }

void TProgram::OfferNewAccount() { CreateNewAccount(QApplication::activeWindow()); }

std::string TProgram::SpecialMailboxFile(int picture) const {
    const TFolderNode* node = tree_->SpecialNode(picture);
    // A picture with no special node gives an empty file name.
    return node ? tree_->GetNodeMailboxFile(*node) : std::string();
}

void TProgram::SendStoredMessage(const std::string& path, const std::string& key) {
    runs_->SendStored(path, key);
}

void TProgram::ShowSignatures() { TfrmSignatures(nullptr, main_.get()).exec(); }

void TProgram::ShowAddressBook() { addressBook_->Show(main_.get()); }

// While the main window is hidden this returns null, so nothing is centred over an unseen window.
QWidget* TProgram::CentreOver() const { return main_->isVisible() ? main_.get() : nullptr; }
