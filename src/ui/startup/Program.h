// The running program: the data module and folder tree of the mail folder, the fetch and
// send runs with their send registry, the composition windows, the address book window
// and the main window over them. It hands each window what it needs and is the host of
// the runs and the composition windows, which reach the main window's status and place
// through it.
#pragma once

#include <memory>
#include <string>

#include "store/TDataMain.h"
#include "ui/compose/CompositionHost.h"
#include "ui/runs/RunHost.h"

class ICompositionOpener;
class IMailRuns;
class IPrompter;
class TAddressBookSlot;
class TCompositionWindows;
class TFolderTree;
class TMainRuns;
class TQtPrompter;
class TfrmMain;

// What a program is built with; each one left null is the program's own. None is owned;
// each outlives the program.
struct TProgramParts {
    // Asks the questions (own: message boxes).
    IPrompter* prompter = nullptr;
    // Fetches and sends for the main window's commands (own: the fetch and send runs).
    IMailRuns* runs = nullptr;
    // Opens the compositions asked for (own: the composition windows).
    ICompositionOpener* opener = nullptr;
};

class TProgram final : public IRunHost, public ICompositionHost {
  public:
    // Builds the folder tree of Locations().MailDir and the main window, hidden.
    explicit TProgram(const TProgramParts& parts = {});
    ~TProgram() override;
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    TfrmMain& Main() { return *main_; }
    TCompositionWindows& Compositions() { return *compositions_; }
    // Where compositions asked for open.
    ICompositionOpener& Opener() { return *opener_; }
    TAddressBookSlot& AddressBook() { return *addressBook_; }

    // --- IRunHost and ICompositionHost ---
    TDataMain& Data() override { return data_; }
    IPrompter& Prompter() override { return *prompter_; }
    std::string UnsentMailboxFile() const override;
    void SetFetchStatus(const QString& text) override;
    void SetSendStatus(const QString& text) override;
    void SetTrayState(int picture, const QString& tooltip) override;
    bool SendUnsent() override;
    bool WorkOffline() const override;
    bool PromptGoOnline() override;
    void OfferNewAccount() override;
    std::string SpecialMailboxFile(int picture) const override;
    void SendStoredMessage(const std::string& path, const std::string& key) override;
    void ShowSignatures() override;
    void ShowAddressBook() override;
    QWidget* CentreOver() const override;

  private:
    std::unique_ptr<TQtPrompter> ownPrompter_;
    IPrompter* prompter_;
    TDataMain data_;
    std::unique_ptr<TFolderTree> tree_;
    std::unique_ptr<TMainRuns> ownRuns_;
    IMailRuns* runs_;
    std::unique_ptr<TCompositionWindows> compositions_;
    ICompositionOpener* opener_;
    std::unique_ptr<TAddressBookSlot> addressBook_;
    std::unique_ptr<TfrmMain> main_;
};
