/*
 * Turns exported message lines into files: either one mbox file or one .eml file a message in a
 * folder. The mbox is built in a ".partial" file beside its target, then flushed, fsynced and
 * renamed over the target at Finish. Each mbox message gets a separator line built from its sender
 * (reduced to ASCII, the domain through ICU's IDNA) and its stored date in asctime form, and its
 * "From " lines are quoted by the variant's rule. The export targets only pass each message on to
 * these writers, and Finish closes the mbox file, so it comes after every Write.
 */
#include "exchange/MailWriters.h"

#include <unistd.h>

#include <unicode/uidna.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/AtomicFile.h"
#include "mime/InternetDate.h"
#include "mime/OutgoingText.h"

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The asctime form separators carry: "Mon Jan  1 09:05:00 2024".
std::string AscTime(double date) {
    // A date of zero or less prints as the epoch, so every separator still carries a time and a
    // four-digit year for MboxSeparatorHasDate.
    if (date <= 0) return "Thu Jan  1 00:00:00 1970";
    const TDateParts p = DecodeDateTime(date);
    char text[64];
    // The month is taken as 1-based: month 1 gives (1 + 11) % 12 = 0, "Jan". "%2d" pads a day
    // below 10 with a blank, as asctime does.
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d", kDays[p.dayOfWeek % 7],
                  kMonths[(p.month + 11) % 12], p.day, p.hour, p.minute, p.second, p.year);
    return text;
}

// Under mboxo only a line starting "From " is quoted. The other variant also quotes any run of '>'
// before "From ", so ">From x" is written ">>From x" and a reader that strips one '>' gets the
// line back. A line of '>' alone is left as it is.
bool NeedsQuote(const std::string& line, TMboxVariant variant) {
    if (variant == TMboxVariant::Mboxo) return line.rfind("From ", 0) == 0;
    const size_t quotes = line.find_first_not_of('>');
    return quotes != std::string::npos && line.compare(quotes, 5, "From ") == 0;
}

constexpr char kNoSender[] = "MAILER-DAEMON";

// A domain in its ASCII form (IDNA, RFC 5891: "mächine.example" is
// "xn--mchine-hra.example"); empty when it has none.
std::string DomainToAscii(const std::string& domain) {
    if (domain.empty() || IsAsciiText(domain)) return domain;
    UErrorCode error = U_ZERO_ERROR;
    // UTS #46 nontransitional processing with the bidi check; any failure or reported error gives
    // an empty result, which MboxEnvelopeSender turns into "MAILER-DAEMON".
    UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI, &error);
    if (U_FAILURE(error)) return {};
    char out[256];
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out,
                               static_cast<int32_t>(sizeof out), &info, &error);
    uidna_close(idna);
    // A name of 256 bytes or more does not fit the buffer and is treated as having no ASCII form.
    if (U_FAILURE(error) || info.errors != 0 || length <= 0 ||
        length >= static_cast<int32_t>(sizeof out)) {
        return {};
    }
    return std::string(out, static_cast<size_t>(length));
}

// A key as a file name: no separator, no control character, no leading dot.
std::string SafeFileName(const std::string& name) {
    // An empty key becomes "message", so the first character always exists to test; the result is
    // cut to 200 bytes.
    std::string out = name.empty() ? std::string("message") : name;
    for (char& c : out) {
        if (c == '/' || static_cast<unsigned char>(c) < ' ') c = '_';
    }
    if (out[0] == '.') out[0] = '_';
    return out.substr(0, 200);
}

}  // namespace

std::string MboxEnvelopeSender(const std::string& address) {
    std::string sender;
    for (char c : address) {
        // Drops blanks, control characters and DEL, so the separator's words stay split by single
        // spaces: " a b@c " becomes "ab@c".
        if (static_cast<unsigned char>(c) > ' ' && c != '\x7F') sender.push_back(c);
    }
    // The last '@' splits the local part from the domain. With no '@', substr takes the whole text
    // as the local part, and it is returned as it stands when ASCII. "user@" has an empty domain,
    // which DomainToAscii returns empty, so it gives "MAILER-DAEMON".
    const size_t at = sender.rfind('@');
    const std::string local = sender.substr(0, at);
    if (local.empty() || !IsAsciiText(local)) return kNoSender;
    if (at == std::string::npos) return sender;
    const std::string domain = DomainToAscii(sender.substr(at + 1));
    return domain.empty() ? kNoSender : local + "@" + domain;
}

std::string MboxSeparatorLine(const cPR3Message& rec) {
    return "From " + MboxEnvelopeSender(rec.FromEmail) + " " + AscTime(rec.Date);
}

TMboxWriter::TMboxWriter(const std::string& path, TMboxVariant variant)
    : path_(path), partial_(path + ".partial"), variant_(variant) {
    // The "x" mode makes the open fail when a ".partial" file already exists, so two exports to
    // one target never share a file.
    file_ = std::fopen(partial_.c_str(), "wbx");
    if (!file_) {
        throw EExchangeFile("cannot create " + partial_ + ": " + std::strerror(errno));
    }
    // Put writes each quote, line and line end separately, so writes are gathered in a 1 MiB
    // buffer.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

// Only a writer whose Finish never ran still holds a file; its partial file is removed so no half
// export remains.
TMboxWriter::~TMboxWriter() {
    if (!file_) return;
    std::fclose(file_);
    std::remove(partial_.c_str());
}

void TMboxWriter::Put(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        throw EExchangeFile("cannot write " + partial_ + ": " + std::strerror(errno));
    }
}

void TMboxWriter::Write(const cPR3Message& rec, const std::vector<std::string>& lines) {
    Put(MboxSeparatorLine(rec));
    Put("\n");
    for (const std::string& line : lines) {
        if (NeedsQuote(line, variant_)) Put(">");
        Put(line);
        Put("\n");
    }
    Put("\n");
}

void TMboxWriter::Finish() {
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // a file with missing bytes.
    const bool flushed = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    // The reason is taken before fclose can change errno.
    const std::string reason = std::strerror(errno);
    std::fclose(file_);
    file_ = nullptr;
    if (!flushed) {
        std::remove(partial_.c_str());
        throw EExchangeFile("cannot write " + partial_ + ": " + reason);
    }
    try {
        // An EFileError from the rename is turned into EExchangeFile, the error exports report,
        // after the partial file is removed.
        RenameDurably(partial_, path_);
    } catch (const EFileError& e) {
        std::remove(partial_.c_str());
        throw EExchangeFile(e.what());
    }
}

std::string WriteEmlFile(const std::string& dir, const std::string& name,
                         const std::vector<std::string>& lines) {
    std::error_code error;
    // A folder that cannot be made is not reported here; the write that follows fails and throws
    // instead.
    std::filesystem::create_directories(dir, error);
    std::string text;
    // Lines are joined with CR LF into one text, written in a single call.
    for (const std::string& line : lines) text.append(line).append("\r\n");
    try {
        // Tries "key.eml", then "key (1).eml", "key (2).eml" and so on. A false from WriteNewFile
        // moves on to the next number, and an EFileError ends the loop as EExchangeFile.
        for (int k = 0;; ++k) {
            const std::string path = dir + "/" + SafeFileName(name) +
                                     (k == 0 ? "" : " (" + std::to_string(k) + ")") + ".eml";
            if (WriteNewFile(path, text, 0600)) return path;
        }
    } catch (const EFileError& e) {
        throw EExchangeFile(e.what());
    }
}

// The key is not used: the mbox separator comes from the record.
void TMboxExportTarget::Write(const std::string&, const cPR3Message& rec,
                              const std::vector<std::string>& lines) {
    writer_.Write(rec, lines);
}

void TMboxExportTarget::Finish() { writer_.Finish(); }

void TEmlExportTarget::Write(const std::string& key, const cPR3Message&,
                             const std::vector<std::string>& lines) {
    WriteEmlFile(dir_, key, lines);
}

void TEmlExportTarget::Finish() {
    std::error_code error;
    if (!std::filesystem::is_directory(dir_, error)) return;  // nothing was written
    // Errors from SyncFileSystemOf become EExchangeFile, like the other writers' errors.
    try {
        SyncFileSystemOf(dir_);
    } catch (const EFileError& e) {
        throw EExchangeFile(e.what());
    }
}
