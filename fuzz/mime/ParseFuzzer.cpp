// Any bytes as a received message: the parse must finish without a fault, and what it
// gives must be UTF-8 text that the other readers of received mail take in turn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mime/Charset.h"
#include "mime/HeaderUtils.h"
#include "mime/InternetDate.h"
#include "mime/TZavMsg.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TZavMsg msg;
    msg.ParseRaw(std::string_view(reinterpret_cast<const char*>(data), size));
    Check(IsValidUtf8(msg.Subject) && IsValidUtf8(msg.From) && IsValidUtf8(msg.CC));
    for (std::string_view line : msg.Text) Check(IsValidUtf8(line));
    for (size_t i = 0; i < msg.AttachedFiles.Count(); ++i) {
        const std::string& name = msg.AttachedFiles[i].FileName;
        Check(!name.empty() && name[0] != '.' && name.find('/') == std::string::npos);
    }
    ParseInternetDate(msg.Date);
    ParseAddressList(msg.SendTo);
    for (const TMailbox& box : ReadMailboxes(msg.SendTo)) Check(IsValidUtf8(box.Name));
    return 0;
}
