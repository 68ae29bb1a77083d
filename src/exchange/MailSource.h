// A source of messages to import: an mbox file or a Maildir folder, read one message at
// a time.
#pragma once

#include <string>
#include <vector>

// One message as a source holds it.
struct TSourceMessage {
    std::string Raw;      // the message's bytes (header, empty line, body)
    bool IsRead = false;  // the source's read flag (mbox "Status:"/"X-Status:", Maildir "S")
    std::string Name;     // names the message in reports ("message 3 at byte 1204", a file)
    std::vector<std::string> Notes;  // faults found that did not keep it from being read
};

class IMailSource {
  public:
    virtual ~IMailSource() = default;
    // The next message; false once the source is used up. Throws EExchangeFile when the
    // source cannot be read any further.
    virtual bool Next(TSourceMessage& message) = 0;
    // The share of the source read so far, 0..1.
    virtual double Fraction() const = 0;
    // Faults of the source outside any message (bytes that belong to none, entries that
    // are no message), known so far.
    virtual const std::vector<std::string>& Problems() const = 0;
};
