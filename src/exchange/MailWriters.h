// Writers of exported messages: one mbox file, or one .eml file a message in a folder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "exchange/ExchangeTypes.h"
#include "store/cPR3Message.h"

// Writes an mbox file with LF line ends: for each message the separator line
// "From ADDRESS Www Mmm dd hh:mm:ss yyyy" (MboxEnvelopeSender of the sender's address;
// the stored date), its lines with "From " lines quoted by the variant's rule, and an empty
// line. The file is built beside the target and takes its place at Finish, so a failed
// export never leaves half a file under the target's name.
class TMboxWriter {
  public:
    // Throws EExchangeFile when the file cannot be created.
    TMboxWriter(const std::string& path, TMboxVariant variant);
    // Without Finish the partial file is removed.
    ~TMboxWriter();
    TMboxWriter(const TMboxWriter&) = delete;
    TMboxWriter& operator=(const TMboxWriter&) = delete;

    // Throws EExchangeFile when the bytes cannot be written.
    void Write(const cPR3Message& rec, const std::vector<std::string>& lines);
    // Flushes the file to disk and renames it over the target. Throws EExchangeFile.
    void Finish();

  private:
    void Put(std::string_view text);

    std::string path_;
    std::string partial_;
    TMboxVariant variant_;
    std::FILE* file_ = nullptr;
};

// The sender a separator line names, in ASCII as mbox readers need it: the address
// without blanks or control characters, a non-ASCII domain in its IDNA form ("xn--...");
// "MAILER-DAEMON" when there is no address, its local part is not ASCII (it has no ASCII
// form) or its domain has no valid IDNA form.
std::string MboxEnvelopeSender(const std::string& address);

// The separator line for a record, without its line end.
std::string MboxSeparatorLine(const cPR3Message& rec);

// Writes each message as "<name>.eml" (CR LF line ends) into a folder made when missing;
// the name is made safe as a file name (no "/", control characters or leading dot); a
// name already taken gets " (1)", " (2)" ... before the extension. Returns the path
// written; throws EExchangeFile when the file cannot be written.
std::string WriteEmlFile(const std::string& dir, const std::string& name,
                         const std::vector<std::string>& lines);

// Where an export writes each message.
class IExportTarget {
  public:
    virtual ~IExportTarget() = default;
    // Throws EExchangeFile when the message cannot be written.
    virtual void Write(const std::string& key, const cPR3Message& rec,
                       const std::vector<std::string>& lines) = 0;
    // Makes everything written durable. Throws EExchangeFile.
    virtual void Finish() = 0;
};

// An export into one mbox file (TMboxWriter).
class TMboxExportTarget : public IExportTarget {
  public:
    TMboxExportTarget(const std::string& path, TMboxVariant variant) : writer_(path, variant) {}
    void Write(const std::string& key, const cPR3Message& rec,
               const std::vector<std::string>& lines) override;
    void Finish() override;

  private:
    TMboxWriter writer_;
};

// An export into a folder of .eml files named after the message keys (WriteEmlFile).
class TEmlExportTarget : public IExportTarget {
  public:
    explicit TEmlExportTarget(std::string dir) : dir_(std::move(dir)) {}
    void Write(const std::string& key, const cPR3Message& rec,
               const std::vector<std::string>& lines) override;
    void Finish() override;

  private:
    std::string dir_;
};
