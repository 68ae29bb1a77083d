// Feeds server bytes, cut into lines the way the socket's line reader cuts them, to
// the POP3 and SMTP reply readers. The first byte chooses the protocol.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "transport/ProtocolReplies.h"
#include "transport/TransportError.h"

namespace {

// Lines end at LF with one trailing CR removed; a last piece without LF is still passed on, and a
// final LF adds no empty line: "A\r\nB" gives "A" and "B", "A\n" gives only "A".
template <typename F>
void ForEachLine(std::string_view data, F&& take) {
    while (!data.empty()) {
        size_t lf = data.find('\n');
        std::string_view line = data.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        take(line);
        if (lf == std::string_view::npos) break;
        data.remove_prefix(lf + 1);
    }
}

void Pop3(std::string_view data) {
    ForEachLine(data, [](std::string_view line) {
        Pop3Reply reply = ParsePop3Reply(line);
        (void)WordAsNumber(reply.Text, 0, 0);
        (void)WordAsNumber(reply.Text, 1, 100);
        std::string_view unstuffed = UnstuffPop3Line(line);
        // Unstuffing may only remove bytes, never add them.
        if (unstuffed.size() > line.size()) __builtin_trap();
    });
}

void Smtp(std::string_view data) {
    SmtpReplyReader reader;
    // The reader keeps state across lines, so one multi-line reply is built from consecutive lines
    // until Add reports it complete.
    ForEachLine(data, [&](std::string_view line) {
        try {
            if (reader.Add(line)) {
                (void)ParseEhloReply(reader.Lines());
                if (reader.Code() < 0 || reader.Code() > 999 || reader.Text().size() > 64)
                    __builtin_trap();
                // Clearing after each complete reply, and after a rejected one, keeps its lines
                // from running into the next reply.
                reader.Clear();
            }
        } catch (const ESocketError&) {
            reader.Clear();
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // An odd first byte selects SMTP, an even one POP3; the byte itself is not fed to the reader.
    if (data[0] & 1)
        Smtp(text);
    else
        Pop3(text);
    return 0;
}
