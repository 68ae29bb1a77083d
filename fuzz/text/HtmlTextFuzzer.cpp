// Any bytes as an HTML body: both readings must finish without a fault, and UTF-8 in
// gives UTF-8 out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/HtmlText.h"
#include "text/Utf8.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    std::string searched;
    AppendHtmlText(html, searched);
    const std::vector<std::string> lines = HtmlToReadableLines({std::string(html)});
    if (!IsValidUtf8(html)) return 0;
    Check(IsValidUtf8(searched));
    for (const std::string& line : lines) Check(IsValidUtf8(line));
    return 0;
}
