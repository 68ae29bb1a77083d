// postrider-cli mailbox: lists, shows, imports into and compresses mailbox files through
// the same data module the program uses.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

#include "app/AtomicFile.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "cli/CliMailboxOpen.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "mime/TZavMsg.h"
#include "qdb/QdbSalvage.h"
#include "qdb/TQDB.h"
#include "store/AttachmentFiles.h"
#include "store/MessageConversion.h"
#include "store/TDataMain.h"

namespace cli {

namespace {
std::optional<std::string> g_filePassword;
}  // namespace

bool ReadMailboxPasswordFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || (!std::getline(in, line) && !in.eof())) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    g_filePassword = line;
    return true;
}

std::optional<std::string> GivenMailboxPassword() {
    if (g_filePassword) return g_filePassword;
    const char* given = std::getenv("POSTRIDER_MAILBOX_PASSWORD");
    if (!given || !*given) return std::nullopt;
    return std::string(given);
}

}  // namespace cli

namespace {

using cli::OpenedMailbox;

// Takes "--password-file FILE" (or "--password-file=FILE") out of `args`: the file's
// name, "" when none was given; `ok` false when the option lacks its file.
std::string TakePasswordFile(CliArgs& args, bool& ok) {
    ok = true;
    std::string named;
    for (size_t i = 0; i < args.size();) {
        size_t taken = 1;
        if (args[i] == "--password-file") {
            named = i + 1 < args.size() ? args[i + 1] : "";
            taken = 2;
        } else if (args[i].rfind("--password-file=", 0) == 0) {
            named = args[i].substr(16);
        } else {
            ++i;
            continue;
        }
        ok = ok && !named.empty();
        args.erase(args.begin() + static_cast<long>(i),
                   args.begin() + static_cast<long>(std::min(i + taken, args.size())));
    }
    return named;
}

const nlohmann::json::error_handler_t kReplaceBadUtf8 = nlohmann::json::error_handler_t::replace;

// Sets the header fields of `doc`; a document reused from message to message keeps its
// entries and only takes new values.
void FillHeaderJson(nlohmann::json& doc, const std::string& key, const cPR3Message& m) {
    doc["key"] = key;
    doc["subject"] = m.Subject;
    doc["from"] = m.From;
    doc["from_name"] = m.FromName;
    doc["from_email"] = m.FromEmail;
    doc["reply_to"] = m.ReplyTo;
    doc["to"] = m.SendTo;
    doc["cc"] = m.CC;
    doc["bcc"] = m.BCC;
    doc["message_id"] = m.MessageId;
    doc["account"] = m.Account;
    doc["content_type"] = m.ContentType;
    doc["sender"] = m.Sender;
    doc["is_html"] = m.IsHtml;
    doc["is_read"] = m.IsRead;
    doc["has_attachments"] = m.HasAttachments;
    doc["date"] = m.Date;
}

nlohmann::json HeaderJson(const std::string& key, const cPR3Message& m) {
    nlohmann::json doc = nlohmann::json::object();
    FillHeaderJson(doc, key, m);
    return doc;
}

// Collects output and writes it in large pieces: a listing of a large mailbox then costs
// a few hundred writes instead of one per few kilobytes.
class ChunkedOutput {
  public:
    ~ChunkedOutput() { Flush(); }
    std::string& Text() { return text_; }
    void FlushWhenFull() {
        if (text_.size() >= kChunk) Flush();
    }
    void Flush() {
        std::cout.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }

  private:
    static constexpr size_t kChunk = 64 << 10;
    std::string text_;
};

// Prints each message as it is read: the JSON document grows on the output, never in
// memory (past one output chunk). A message that cannot be read is skipped (and the exit
// status is non-zero); a mailbox that cannot be read to its end leaves the document
// unfinished.
int List(const std::string& path, bool json) {
    OpenedMailbox box(path, true, TQDBOpenMode::ReadOnly);
    const char* separator = "";
    nlohmann::json message = nlohmann::json::object();
    ChunkedOutput out;
    if (json) out.Text() += "{\"messages\":[";
    int skipped = 0;
    const bool complete = box.Data().ListMessages(
        box.Engine(),
        [&](const std::string& key, cPR3Message& m) {
            std::string& text = out.Text();
            if (json) {
                FillHeaderJson(message, key, m);
                MakeUtf8(message);
                text += separator;
                text += message.dump(-1, ' ', false, kReplaceBadUtf8);
                separator = ",";
            } else {
                std::ostringstream date;
                date << m.Date;
                text += EscapeControls(key) + '\t' + (m.IsRead ? "read" : "unread") + '\t' +
                        date.str() + '\t' + CliText(m.From) + '\t' + CliText(m.Subject) + '\n';
            }
            out.FlushWhenFull();
        },
        [&](const std::string&, const std::string&) { ++skipped; });
    // A damaged message is named on standard error and left out; anything worse ends the
    // listing where it stands.
    if (!complete && skipped == 0) return 1;
    if (json) out.Text() += "]}\n";
    out.Flush();
    return box.Close() && complete ? 0 : 1;
}

void PrintLines(const char* title, const TLineList& lines) {
    std::cout << title << ":\n";
    for (const std::string& line : lines) std::cout << "  " << CliText(line) << '\n';
}

int Show(const std::string& path, const std::string& key, bool json) {
    OpenedMailbox box(path, true, TQDBOpenMode::ReadOnly);
    cPR3Message m;
    if (!box.Data().FetchMessage(box.Engine(), key, -1, true, m)) {
        return CliFailure("no message " + key + " in " + path);
    }
    if (json) {
        nlohmann::json doc = HeaderJson(key, m);
        doc["body"] = m.Body;
        doc["headers"] = m.Headers;
        doc["attachments"] = m.Attachments;
        MakeUtf8(doc);
        std::cout << doc.dump(-1, ' ', false, kReplaceBadUtf8) << '\n';
    } else {
        const nlohmann::json fields = HeaderJson(key, m);
        for (const auto& [name, value] : fields.items()) {
            std::cout << name << ": "
                      << CliText(value.is_string() ? value.get<std::string>() : value.dump())
                      << '\n';
        }
        PrintLines("attachments", m.Attachments);
        PrintLines("headers", m.Headers);
        PrintLines("body", m.Body);
    }
    return box.Close() ? 0 : 1;
}

// Stores one message file; false (reported) when it could not be.
bool ImportFile(OpenedMailbox& box, const std::string& file, std::string& key) {
    try {
        TZavMsg msg;
        msg.ParseRaw(ReadWholeFile(file));
        // The record and attachment files a fetch makes of the same message.
        TConvertedMessage m = ConvertMessage(std::move(msg), "");
        return SaveAttachments(m, Locations().AttachmentsDir) &&
               box.Data().AddMessage(box.Engine(), m.Record, "", &key, TCommit::Later);
    } catch (const std::exception& e) {
        CliFailure(e.what());
        return false;
    }
}

// A key is printed only once its message is on disk: the keys come after the mailbox was
// written back, and none when that failed. A file that cannot be stored ends the import;
// what was stored before it is kept.
int Import(const std::string& path, const std::vector<std::string>& files) {
    OpenedMailbox box(path, false);
    std::vector<std::pair<std::string, std::string>> stored;
    bool complete = true;
    for (const std::string& file : files) {
        std::string key;
        complete = ImportFile(box, file, key);
        if (!complete) break;
        stored.emplace_back(file, key);
    }
    if (!box.Close()) return CliFailure("nothing was imported: " + path + " could not be saved");
    for (const auto& [file, key] : stored) std::cout << file << '\t' << key << '\n';
    return complete ? 0 : 1;
}

int Compress(const std::string& path) {
    OpenedMailbox box(path, true);
    const std::vector<TQDBUnreadable> dropped = box.Engine().CompressAll();
    ReportUnreadable(box.Engine(), dropped);
    return box.Close() && dropped.empty() ? 0 : 1;
}

// Writes a new mailbox from what MAILBOX holds now and what a damaged journal holds past
// its damage. Damaged bytes passed over are the damage being salvaged; an item or change
// that could not be read fails the command.
int Salvage(const std::string& path, const std::string& journal, const std::string& target) {
    const TQDBSalvageReport report = SalvageDatabase(
        path, journal, target,
        [](TQDB&, std::string& password) { password = cli::GivenMailboxPassword().value_or(""); });
    for (const TQDBUnreadable& left : report.Unreadable) {
        CliFailure("left out " + left.Key + ": " + left.Why);
    }
    if (report.SkippedBytes > 0) {
        CliFailure("passed over " + std::to_string(report.SkippedBytes) + " damaged byte(s) of " +
                   journal);
    }
    std::cout << ContainerPath(target) << ": " << report.Copied << " item(s) from " << path << ", "
              << report.Recovered << " change(s) recovered from " << journal << '\n';
    return report.Unreadable.empty() ? 0 : 1;
}

}  // namespace

int RunMailboxCommand(const CliArgs& given) {
    CliArgs args = given;
    bool named = true;
    const std::string passwordFile = TakePasswordFile(args, named);
    if (!named) return CliUsageError("--password-file needs a file");
    if (!passwordFile.empty() && !cli::ReadMailboxPasswordFile(passwordFile)) {
        return CliFailure("cannot read the password file " + passwordFile);
    }
    if (!args.empty() && IsExchangeCommand(args[0])) return RunExchangeCommand(args);
    std::vector<std::string> plain;
    bool json = false;
    for (const std::string& a : args) {
        if (a == "--json") {
            json = true;
        } else if (a.rfind("--", 0) == 0) {
            return CliUsageError("unknown option '" + a + "'");
        } else {
            plain.push_back(a);
        }
    }
    if (plain.size() < 2) return CliUsageError("mailbox needs a command and a MAILBOX");
    const std::string& command = plain[0];
    const std::string& mailbox = plain[1];
    if (command == "list" && plain.size() == 2) return List(mailbox, json);
    if (command == "show" && plain.size() == 3) return Show(mailbox, plain[2], json);
    if (command == "import" && plain.size() >= 3 && !json) {
        return Import(mailbox, std::vector<std::string>(plain.begin() + 2, plain.end()));
    }
    if (command == "compress" && plain.size() == 2 && !json) return Compress(mailbox);
    if (command == "salvage" && plain.size() == 4 && !json) {
        return Salvage(mailbox, plain[2], plain[3]);
    }
    return CliUsageError(
        "usage: mailbox list|show|import|compress|salvage|import-mbox|import-maildir|"
        "export-mbox|export-eml MAILBOX ...");
}
