// Writes the seed records of the record reader's fuzz target into the folder given:
// records stored by the code itself, from an empty one to one with every list filled.
#include <fstream>
#include <iostream>
#include <string>

#include "store/cPR3Message.h"

namespace {

// No choice byte is written, because the record fuzz target takes its whole input as one record.
void Write(const std::string& path, const cPR3Message& rec) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << pr3m_SaveToStream(rec);
}

// A received message with every list filled: header lines, a body with a blank line and a "-- "
// line, and one attachment path, with a quoted sender name that contains a comma.
cPR3Message Received() {
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Subject = "Quarterly figures";
    rec.From = "\"Lee, Ann\" <ann@example.org>";
    rec.FromName = "Lee, Ann";
    rec.FromEmail = "ann@example.org";
    rec.SendTo = "me@example.org, Bob <bob@example.org>";
    rec.CC = "team@example.org";
    rec.MessageId = "<1234@example.org>";
    rec.Account = "Work";
    rec.Date = 46000.5;
    rec.Headers = {"From: \"Lee, Ann\" <ann@example.org>", "To: me@example.org",
                   "Subject: Quarterly figures", "Date: Mon, 7 Dec 2026 10:00:00 +0000"};
    rec.Body = {"Hello,", "", "the figures are attached.", "-- ", "Ann"};
    rec.HasAttachments = true;
    rec.Attachments = {"/home/me/attachments/figures.ods"};
    return rec;
}

cPR3Message Html() {
    cPR3Message rec;
    pr3m_Init(rec);
    // The subject carries a multi-byte UTF-8 sequence, so the seed covers non-ASCII text in a
    // stored field.
    rec.Subject = "Caf\xC3\xA9 menu";
    rec.From = "menu@example.org";
    rec.FromEmail = "menu@example.org";
    rec.ContentType = "text/html";
    rec.IsHtml = true;
    rec.IsRead = true;
    rec.Body = {"<html><body><p>Soup</p>", "</body></html>"};
    return rec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_record_seed_maker FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    // pr3m_Init alone gives the smallest stored record, the seed with every field at its default.
    cPR3Message empty;
    pr3m_Init(empty);
    Write(folder + "/empty", empty);
    Write(folder + "/received", Received());
    Write(folder + "/html", Html());
    return 0;
}
