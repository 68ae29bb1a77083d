// postrider-cli parse: reads Internet messages and prints what the parser made of them.
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/AtomicFile.h"
#include "app/Digest.h"
#include "app/Utils.h"
#include "cli/Commands.h"
#include "mime/InternetDate.h"
#include "mime/TZavMsg.h"

namespace {

// Each attachment is given by name, type, byte count and the SHA-256 of its data, so the
// attachment bytes themselves never enter the JSON.
nlohmann::json MessageJson(const std::string& file, const TZavMsg& msg) {
    nlohmann::json attachments = nlohmann::json::array();
    for (size_t i = 0; i < msg.AttachedFiles.Count(); ++i) {
        const TAttachedFile& a = msg.AttachedFiles[i];
        attachments.push_back({{"file_name", a.FileName},
                               {"content_type", a.ContentType},
                               {"size", a.Data.size()},
                               {"sha256", Sha256Hex(a.Data)}});
    }
    // "date_value" puts ParseInternetDate's reading beside the raw Date text, so a script can see
    // how the header was understood; "text" is the body as an array of lines.
    return {{"file", file},
            {"from", msg.From},
            {"sender", msg.Sender},
            {"reply_to", msg.ReplyTo},
            {"to", msg.SendTo},
            {"cc", msg.CC},
            {"subject", msg.Subject},
            {"date", msg.Date},
            {"date_value", ParseInternetDate(msg.Date)},
            {"message_id", msg.MessageId},
            {"content_type", msg.ContentType},
            {"content_transfer_encoding", msg.ContentTransferEncoding},
            {"is_html", msg.IsHtml},
            {"text", msg.Text.ToVector()},
            {"attachments", attachments}};
}

void PrintSummary(const std::string& file, const TZavMsg& msg) {
    // Every field comes from the message and can hold control codes, so each goes through
    // EscapeControls to keep the summary one field per line.
    std::cout << EscapeControls(file) << "\n  From: " << EscapeControls(msg.From)
              << "\n  Subject: " << EscapeControls(msg.Subject)
              << "\n  Date: " << EscapeControls(msg.Date)
              << "\n  Content-Type: " << EscapeControls(msg.ContentType)
              << "\n  Text lines: " << msg.Text.size() << "\n";
    for (size_t i = 0; i < msg.AttachedFiles.Count(); ++i) {
        const TAttachedFile& a = msg.AttachedFiles[i];
        std::cout << "  Attachment: " << EscapeControls(a.FileName) << " ("
                  << EscapeControls(a.ContentType) << ", " << a.Data.size() << " bytes)\n";
    }
}

}  // namespace

int RunParseCommand(const CliArgs& args) {
    bool json = false;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (arg.rfind("--", 0) == 0) {
            return CliUsageError("unknown option '" + arg + "' for parse");
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) return CliUsageError("parse needs at least one message file");
    int status = 0;
    std::string buffer;  // one buffer for every file; each message is parsed in place
    for (const std::string& file : files) {
        std::string_view raw;
        try {
            // An unreadable file is reported and sets the exit status to 1, but the loop goes on
            // with the remaining files.
            raw = ReadWholeFileInto(file, buffer);
        } catch (const EFileError& e) {
            status = CliFailure(e.what());
            continue;
        }
        TZavMsg msg;
        // raw points into buffer and stays valid only until the next file is read into it, which
        // is why the message is printed within this same iteration.
        msg.ParseRaw(raw);
        if (json) {
            // Bytes that are not UTF-8 cannot occur: the parser converts all text.
            std::cout << MessageJson(file, msg).dump() << '\n';
        } else {
            PrintSummary(file, msg);
        }
    }
    return status;
}
