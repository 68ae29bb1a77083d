// Reads an mbox file message by message, in chunks: memory holds one chunk and one
// message, whatever the size of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/ExchangeTypes.h"
#include "exchange/MailSource.h"

// A message starts at a separator line "From SENDER DATE". A line beginning "From " is
// a separator when it follows an empty line (or starts the file) and either carries a
// date (a time "hh:mm" and a four-digit year) or is followed by a header line; a
// separator found by the second rule alone is noted against its message. A line
// "From ... DATE" that carries a date is a separator even without the empty line before
// it (writers that lost the blank line). "Content-Length:" is ignored: separators alone
// divide the file.
//
// Lines may end in LF or CR LF and keep their ends in the message; a last line without
// its end gets an LF. The empty line before a
// separator (and at the end of the file) belongs to the file, not to the message. Quoted
// "From " lines are unquoted by the variant's rule. Bytes before the first separator
// belong to no message: they are skipped and named in Problems.
class TMboxReader : public IMailSource {
  public:
    // Throws EExchangeFile when the file cannot be opened.
    TMboxReader(const std::string& path, TMboxVariant variant);
    ~TMboxReader() override;
    TMboxReader(const TMboxReader&) = delete;
    TMboxReader& operator=(const TMboxReader&) = delete;

    bool Next(TSourceMessage& message) override;
    double Fraction() const override;
    const std::vector<std::string>& Problems() const override { return problems_; }

  private:
    bool ReadLine(std::string& line);
    bool ReadRawLine(std::string& line, std::string& end);
    bool FillChunk();
    bool IsSeparator(const std::string& line, bool afterEmpty);
    void FindFirstSeparator();
    void TakeLine(const std::string& line, const std::string& end, bool& inHeader,
                  TSourceMessage& message);

    std::string path_;
    TMboxVariant variant_;
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t consumed_ = 0;    // bytes of the file handed out as lines
    uint64_t lineOffset_ = 0;  // where the line last read starts
    std::vector<char> chunk_;
    size_t chunkPos_ = 0;
    size_t chunkLen_ = 0;
    bool eof_ = false;
    std::string end_;  // the line end of the line last read: "\n", "\r\n" or none
    std::string peek_;
    std::string peekEnd_;
    uint64_t peekOffset_ = 0;
    bool hasPeek_ = false;
    std::string separator_;
    uint64_t separatorOffset_ = 0;
    bool haveSeparator_ = false;
    bool started_ = false;
    int number_ = 0;
    std::vector<std::string> problems_;
};

// True when a separator line carries a date: a time "h:mm" or "hh:mm[:ss]" and a year of
// four digits among its words.
bool MboxSeparatorHasDate(const std::string& line);
