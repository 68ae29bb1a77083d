// Every message of the shared real-mail corpus is parsed and compared with the
// independent reading of the corpus oracle: decoded subject, sender, attachments.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "app/AtomicFile.h"
#include "app/Digest.h"
#include "app/Utils.h"
#include "mime/HeaderUtils.h"
#include "mime/MimeParts.h"
#include "mime/TZavMsg.h"

namespace {

using nlohmann::json;

// Set in CI: a missing corpus is then a failure, not a skip.
bool InCi() {
    const char* ci = std::getenv("CI");
    // An empty value, "false" or "0" counts as not in CI, so a variable set to one of these still
    // allows a skip.
    return ci && *ci && std::string_view(ci) != "false" && std::string_view(ci) != "0";
}

// Runs the oracle from the corpus folder and collects its whole standard output, one JSON record
// per line. Its errors are discarded, and a pipe that cannot be opened gives empty output, which
// the test then rejects as having no records.
std::string RunOracle(const std::string& dir) {
    const std::string command =
        "cd '" + dir + "' && /usr/bin/python3 oracle.py --all messages 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// White space runs count as one blank: unfolding rules differ only in that.
std::string Squeeze(std::string_view text) {
    // For example, "a \r\n\tb " becomes "a b": leading blanks are dropped, each run of blanks
    // becomes one space, and trailing spaces are cut.
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out.push_back(blank ? ' ' : c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Missing or non-string values read as empty, so a null field compares like an empty one.
std::string Str(const json& value) { return value.is_string() ? value.get<std::string>() : ""; }

struct Attachment {
    std::string name;
    size_t size = 0;
    std::string sha256;
};

// Any type containing "text" counts, not only those starting with "text/".
bool IsTextType(const std::string& type) { return type.find("text") != std::string::npos; }

// The attachments the parser's rules make of the oracle's parts: named parts; unnamed
// non-text parts in Base64 or quoted-printable as "_cosa_"; uuencoded blocks of text
// parts. Unnamed text parts and unnamed 7bit/8bit parts are body text by rule.
std::vector<Attachment> ExpectedAttachments(const json& record) {
    // Multipart containers have no content of their own and are skipped. Names pass through
    // SafeAttachmentName, so the expected names are the ones the parser would store.
    std::vector<Attachment> expected;
    for (const json& part : record.value("parts", json::array())) {
        const std::string type = Str(part["content_type"]);
        if (type.rfind("multipart/", 0) == 0) continue;
        const std::string name = Trim(Str(part["filename"]));
        const std::string encoding = Str(part["transfer_encoding"]);
        const size_t size =
            part["decoded_length"].is_number() ? part["decoded_length"].get<size_t>() : 0;
        if (!name.empty()) {
            expected.push_back({SafeAttachmentName(name), size, Str(part["decoded_sha256"])});
        } else if (!IsTextType(type) && (encoding == "base64" || encoding == "quoted-printable")) {
            expected.push_back({"_cosa_", size, Str(part["decoded_sha256"])});
        }
        // Uuencoded blocks are checked only in unnamed parts, and independently of the
        // encoded-part rule, so one part may add both kinds.
        if (name.empty() && part["uuencoded"].is_array()) {
            for (const json& block : part["uuencoded"]) {
                expected.push_back({SafeAttachmentName(Str(block["name"])),
                                    block["length"].get<size_t>(), Str(block["sha256"])});
            }
        }
    }
    return expected;
}

// Drops a CR only when an LF follows: "a\r\nb\r" becomes "a\nb\r".
std::string WithoutCr(const std::string& data) {
    std::string lf;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
        lf.push_back(data[i]);
    }
    return lf;
}

// Attachments in 7bit, 8bit or quoted-printable keep the file's line ends in the
// oracle's reading; ours joins lines with CR LF. Either form agrees, and the last line
// end is kept by both.
bool SameContent(const TAttachedFile& ours, const Attachment& theirs) {
    // Tries ours as stored and then with CR LF turned into LF; either one must match the oracle's
    // size and SHA-256.
    for (const std::string& candidate : {ours.Data, WithoutCr(ours.Data)}) {
        if (candidate.size() == theirs.size && Sha256Hex(candidate) == theirs.sha256) return true;
    }
    return false;
}

// The oracle writes U+FFFD for a byte the declared charset cannot read; ours keeps the
// byte as Windows-1252. A replacement character matches any one character.
bool SameText(std::string_view ours, std::string_view theirs) {
    // The UTF-8 bytes of U+FFFD.
    static const std::string_view kReplacement = "\xEF\xBF\xBD";
    size_t i = 0, k = 0;
    // On a replacement character in theirs, one whole UTF-8 character of ours is skipped: its lead
    // byte, then every continuation byte (top bits 10). For example, ours "x\xC3\xA9" against
    // theirs "x\xEF\xBF\xBD" skips both bytes of the two-byte character and agrees.
    while (i < ours.size() && k < theirs.size()) {
        if (theirs.substr(k, 3) == kReplacement) {
            k += 3;
            ++i;
            while (i < ours.size() && (static_cast<unsigned char>(ours[i]) & 0xC0) == 0x80) ++i;
        } else if (ours[i++] != theirs[k++]) {
            return false;
        }
    }
    // Both sides must be used up, so a longer or shorter text disagrees.
    return i == ours.size() && k == theirs.size();
}

std::string NoBlanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ') out.push_back(c);
    }
    return out;
}

// Blanks between adjacent encoded words are dropped here (RFC 2047); the oracle keeps
// them. So a value that only lost blanks agrees.
bool SameHeaderText(const std::string& ours, const std::string& theirs) {
    // The second test accepts, for example, ours "ab" against theirs "a b". The length check means
    // ours can only have lost blanks, never gained text.
    if (SameText(ours, theirs)) return true;
    return ours.size() < theirs.size() && NoBlanks(ours) == NoBlanks(theirs);
}

// Readings that differ from the oracle's on purpose, by file and field.
struct KnownDifference {
    const char* file;
    const char* field;  // "subject", "sender" or "attachments"
    const char* reason;
};

// A mismatch in a listed file and field counts as differing by rule instead of as a fault. An
// entry has no effect while the file agrees.
const KnownDifference kKnownDifferences[] = {
    {"mimekit__feedback-report.txt.eml", "subject",
     "a leading byte-order mark is skipped; the oracle reads no headers at all"},
    {"mimekit__issue358.txt.eml", "sender", "the address in angle brackets wins"},
    {"rubymail__raw_email_multiple_from.eml", "sender",
     "two bare addresses without a comma stay one From text"},
    {"rubymail__example10.eml", "sender",
     "From keeps its comments; the display name is the comment ('address (Name)')"},
    {"cpython__msg_26.txt.eml", "attachments",
     "the Content-Type name wins over the Content-Disposition filename"},
    {"rubymail__attachment_content_disposition.eml", "attachments",
     "the Content-Type name wins over the Content-Disposition filename"},
    {"rubymail__raw_email_with_nested_attachment.eml", "attachments",
     "the Content-Type name wins over the Content-Disposition filename"},
    {"mime4j__twopart.msg.eml", "attachments",
     "the oracle leaves Base64 undecoded when the encoding name has a trailing blank"},
    {"enmime__low-quality-bad-header-wrap.raw.eml", "attachments",
     "a part whose headers end early: both read header text as Base64, differently"},
    {"mimekit__rfc2046.0.eml", "attachments", "message/partial is body text, not a message"},
    {"rubymail__attachment_with_base64_encoded_name.eml", "attachments",
     "an unquoted encoded-word file name is decoded; the oracle finds no name"},
    {"mime4j__russian-headers.msg.eml", "attachments",
     "an unquoted encoded-word file name is decoded; the oracle finds no name"},
    {"rubymail__attachment_with_unquoted_name.eml", "attachments",
     "an unquoted file name with blanks runs to the ';'"},
    {"mime4j__multi-2evil.msg.eml", "attachments",
     "encoded words in a quoted file name are decoded"},
    {"mimekit__content-length.mbox.msg015.eml", "attachments",
     "a named message/rfc822 part is kept whole as an attachment (it starts with '>From ')"},
    {"rubymail__raw_email_with_binary_encoded.eml", "attachments",
     "an unquoted boundary holding '=' is read; the oracle finds no parts"},
};

// Linear search by file name and field; returns null when the pair is not listed.
const KnownDifference* FindKnown(const std::string& file, const char* field) {
    for (const KnownDifference& k : kKnownDifferences) {
        if (file == k.file && std::string_view(field) == k.field) return &k;
    }
    return nullptr;
}

// Counts for the summary printed at the end, and the disagreements reported after it.
struct Tally {
    int messages = 0;
    int subjects = 0, subjectsByRule = 0, senders = 0, sendersByRule = 0;
    int attachments = 0, attachmentsAgreed = 0, attachmentsByRule = 0;
    std::vector<std::string> faults;
};

// Our attachments, with those of named enclosed messages (kept whole as one attachment
// here, read part by part by the oracle) added after them.
void CollectAttachments(const TZavMsg& msg, std::vector<const TAttachedFile*>& all,
                        std::vector<std::unique_ptr<TZavMsg>>& enclosed, int depth) {
    // Our own attachments go first, so positions 0 to Count()-1 of all match msg.AttachedFiles;
    // CompareAttachments relies on this when looking for extras.
    for (size_t i = 0; i < msg.AttachedFiles.Count(); ++i) all.push_back(&msg.AttachedFiles[i]);
    for (size_t i = 0; i < msg.AttachedFiles.Count(); ++i) {
        const TAttachedFile& a = msg.AttachedFiles[i];
        // Each attachment is tried as a message. Only one with headers and attachments of its own,
        // at a nesting depth under 4, is descended into.
        auto inner = std::make_unique<TZavMsg>();
        inner->ParseRaw(a.Data);
        if (depth < 4 && !inner->Headers.empty() && !inner->AttachedFiles.Empty()) {
            CollectAttachments(*inner, all, enclosed, depth + 1);
            // The parsed message is kept in enclosed because all now points into its attachments,
            // and those pointers must stay valid until the comparison ends.
            enclosed.push_back(std::move(inner));
        }
    }
}

bool IsEnclosedMessage(const TAttachedFile& a) {
    TZavMsg inner;
    inner.ParseRaw(a.Data);
    // A sender or a content type of its own: an enclosed message, or the header of an
    // external body.
    std::string line;
    // Needs at least two headers and either a From or a Content-Type header.
    return inner.Headers.size() >= 2 &&
           (!inner.From.empty() || FindHeader("CONTENT-TYPE:", inner.Headers, line));
}

// The first address of a From list.
std::string FirstAddress(const std::string& list) {
    // Splits at the first unquoted comma that has a '>' after it and one at or before it. "A
    // <a@x>, B <b@y>" gives "A <a@x>", while "a@x, b@y" has no '>' and is kept whole.
    bool quoted = false;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == '"') quoted = !quoted;
        if (list[i] == ',' && !quoted && list.find('>', i) != std::string::npos &&
            list.rfind('>', i) != std::string::npos)
            return list.substr(0, i);
    }
    return list;
}

void CompareSubject(const std::string& file, const json& record, const TZavMsg& msg, Tally& tally) {
    // Both sides are squeezed, so only blank runs left by unfolding are ignored.
    const std::string subject = Squeeze(Str(record["subject"]));
    if (SameHeaderText(Squeeze(msg.Subject), subject)) {
        ++tally.subjects;
    } else if (FindKnown(file, "subject")) {
        ++tally.subjectsByRule;
    } else {
        tally.faults.push_back(file + ": subject '" + msg.Subject + "' expected '" + subject + "'");
    }
}

void CompareSender(const std::string& file, const json& record, const TZavMsg& msg, Tally& tally) {
    // The oracle's first From mailbox: its address is lowercased and its name is read by the same
    // display-name rule as ours.
    const json& from = record["addresses"].is_object() ? record["addresses"]["from"] : json();
    std::string address, name;
    if (from.is_array() && !from.empty()) {
        address = LowerCase(Str(from[0]["addr"]));
        name = Squeeze(ExtractDisplayName(Str(from[0]["name"]), false));
    }
    const std::string first = FirstAddress(msg.From);
    const std::string ourAddress = LowerCase(ExtractAddress(first, false));
    const std::string ourName = Squeeze(ExtractDisplayName(first, false));
    // A record with no From agrees whatever we read, and an empty oracle name accepts any name of
    // ours.
    if (record["from"].is_null() ||
        (ourAddress == address && (name.empty() || SameHeaderText(ourName, name)))) {
        ++tally.senders;
    } else if (FindKnown(file, "sender")) {
        ++tally.sendersByRule;
    } else {
        tally.faults.push_back(file + ": sender '" + msg.From + "' expected '" + name + "' <" +
                               address + ">");
    }
}

void CompareAttachments(const std::string& file, const json& record, const TZavMsg& msg,
                        Tally& tally) {
    const std::vector<Attachment> expected = ExpectedAttachments(record);
    // Expected attachments are counted even for files with a known difference, so the summary
    // total covers every message.
    tally.attachments += static_cast<int>(expected.size());
    if (FindKnown(file, "attachments")) {
        tally.attachmentsByRule += static_cast<int>(expected.size());
        return;
    }
    std::vector<const TAttachedFile*> ours;
    std::vector<std::unique_ptr<TZavMsg>> enclosed;
    CollectAttachments(msg, ours, enclosed, 0);
    // Marks which of ours are already matched, so two identical expected attachments need two of
    // ours.
    std::vector<bool> used(ours.size());
    for (const Attachment& want : expected) {
        bool found = false;
        // Greedy matching: each expected attachment takes the first unused one of ours with the
        // same name, under the replacement-character rule, and the same content.
        for (size_t i = 0; i < ours.size() && !found; ++i) {
            if (used[i] || !SameText(ours[i]->FileName, want.name) || !SameContent(*ours[i], want))
                continue;
            used[i] = found = true;
        }
        if (found) {
            ++tally.attachmentsAgreed;
        } else {
            tally.faults.push_back(file + ": attachment '" + want.name + "' " +
                                   std::to_string(want.size) + " bytes not found");
        }
    }
    // Only the message's own attachments are checked for extras. Enclosed messages are excused,
    // and so are unmatched attachments found inside them.
    for (size_t i = 0; i < msg.AttachedFiles.Count(); ++i) {
        if (used[i] || IsEnclosedMessage(msg.AttachedFiles[i])) continue;
        tally.faults.push_back(file + ": extra attachment '" + msg.AttachedFiles[i].FileName +
                               "' " + std::to_string(msg.AttachedFiles[i].Data.size()) + " bytes");
    }
}

TEST(Corpus, EveryMessageAgreesWithTheOracle) {
    const std::string dir = PR_CORPUS_DIR;
    std::string missing;
    if (!std::filesystem::exists(dir + "/oracle.py")) missing = "no message corpus at " + dir;
    // When both are missing, this later message replaces the first.
    if (!std::filesystem::exists("/usr/bin/python3")) missing = "no /usr/bin/python3";
    // FAIL and GTEST_SKIP both end the test here, so the oracle never runs without its files.
    if (!missing.empty() && InCi()) FAIL() << missing << " (configure -DPOSTRIDER_CORPUS_DIR)";
    if (!missing.empty()) GTEST_SKIP() << missing << " (configure -DPOSTRIDER_CORPUS_DIR)";
    std::istringstream records(RunOracle(dir));
    Tally tally;
    std::string line;
    while (std::getline(records, line)) {
        // A line that is not JSON throws, which fails the test.
        const json record = json::parse(line);
        TZavMsg msg;
        msg.ParseRaw(ReadWholeFile(dir + "/messages/" + Str(record["file"])));
        const std::string file = Str(record["file"]);
        ++tally.messages;
        CompareSubject(file, record, msg, tally);
        CompareSender(file, record, msg, tally);
        CompareAttachments(file, record, msg, tally);
    }
    // Output that parses to no record fails the test instead of passing with nothing compared.
    ASSERT_GT(tally.messages, 0) << "the oracle gave no records";
    std::cout << "corpus: " << tally.messages << " messages\n  subjects agree " << tally.subjects
              << ", differ by rule " << tally.subjectsByRule << "\n  senders agree "
              << tally.senders << ", differ by rule " << tally.sendersByRule << "\n  attachments "
              << tally.attachments << ": agree " << tally.attachmentsAgreed << ", differ by rule "
              << tally.attachmentsByRule << "\n";
    // Faults are reported after the summary, one failure each, so a run lists every disagreement
    // instead of stopping at the first.
    for (const std::string& fault : tally.faults) ADD_FAILURE() << fault;
}

}  // namespace
