// The mailbox a postrider-cli command works on, opened through the data module.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/TDataMain.h"

namespace cli {

// Mailbox passwords come from POSTRIDER_MAILBOX_PASSWORD; every other question is
// answered with its cautious answer.
class EnvironmentPrompter : public CautiousPrompter {
  public:
    bool AskText(const std::string&, const std::string&, std::string& value, bool secret) override {
        const char* given = std::getenv("POSTRIDER_MAILBOX_PASSWORD");
        if (!secret || !given || !*given) return false;
        value = given;
        return true;
    }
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
        if (!data_.OpenMailbox(path, "CommandLine", engine_, mode)) {
            throw std::runtime_error("cannot open the mailbox " + path);
        }
    }
    ~OpenedMailbox() { data_.CloseAllMailboxes(); }
    bool Close() { return data_.CloseMailbox(engine_); }
    TDataMain& Data() { return data_; }
    TQDB& Engine() { return *engine_; }

  private:
    EnvironmentPrompter prompter_;
    TDataMain data_{&prompter_};
    TQDBRef engine_;
};

}  // namespace cli
