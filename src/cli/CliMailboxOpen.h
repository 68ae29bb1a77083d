// The mailbox a postrider-cli command works on, opened through the data module.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ErrorLog.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/TDataMain.h"

namespace cli {

// Reads the file named by "--password-file": its first line is the password of a
// protected mailbox. False when it cannot be read. Without one,
// POSTRIDER_MAILBOX_PASSWORD holds the password.
bool ReadMailboxPasswordFile(const std::string& path);
// The password given for protected mailboxes; nullopt when none was given.
std::optional<std::string> GivenMailboxPassword();

// Mailbox passwords come from the password file or POSTRIDER_MAILBOX_PASSWORD; every
// other question is answered with its cautious answer.
class GivenPasswordPrompter : public CautiousPrompter {
  public:
    bool AskText(const std::string&, const std::string&, std::string& value, bool secret) override {
        if (!secret) return false;
        const std::optional<std::string> given = GivenMailboxPassword();
        declined_ = !given;
        if (declined_) return false;
        value = *given;
        return true;
    }
    // A password was asked for and none had been given.
    bool Declined() const { return declined_; }

  private:
    bool declined_ = false;
};

// Collects the reports made while it is installed.
class CollectedReports : public IErrorSink {
  public:
    CollectedReports() : previous_(SetErrorSink(this)) {}
    ~CollectedReports() override { SetErrorSink(previous_); }
    CollectedReports(const CollectedReports&) = delete;
    CollectedReports& operator=(const CollectedReports&) = delete;
    void ShowError(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;

  private:
    IErrorSink* previous_;
};

// An open mailbox for one command; closed (and written back when changed) at the end.
class OpenedMailbox {
  public:
    OpenedMailbox(const std::string& path, bool mustExist,
                  TQDBOpenMode mode = TQDBOpenMode::ReadWrite) {
        std::error_code error;
        if (mustExist && !std::filesystem::is_regular_file(ContainerPath(path), error)) {
            throw std::runtime_error("no mailbox file " + path);
        }
        std::vector<std::string> reports;
        bool opened = false;
        {
            CollectedReports collected;
            opened = data_.OpenMailbox(path, "CommandLine", engine_, mode);
            reports = std::move(collected.texts);
        }
        // A mailbox nobody gave a password for is not one given a wrong password.
        if (!opened && prompter_.Declined()) {
            throw std::runtime_error(path +
                                     " is protected by a password: give it with --password-file "
                                     "FILE or in POSTRIDER_MAILBOX_PASSWORD");
        }
        for (const std::string& text : reports) ShowErrorWithoutLogging(text);  // logged once
        if (!opened) throw std::runtime_error("cannot open the mailbox " + path);
    }
    ~OpenedMailbox() { data_.CloseAllMailboxes(); }
    bool Close() { return data_.CloseMailbox(engine_); }
    TDataMain& Data() { return data_; }
    TQDB& Engine() { return *engine_; }

  private:
    GivenPasswordPrompter prompter_;
    TDataMain data_{&prompter_};
    TQDBRef engine_;
};

}  // namespace cli
