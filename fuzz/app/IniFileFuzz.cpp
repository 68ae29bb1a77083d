// Settings files come from users and older versions: any bytes must load, read and
// save without a crash, and a saved file must read back the same.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/IniFile.h"

namespace {

std::string ScratchPath(const char* name) {
    return std::string("/tmp/fuzz_ini_") + std::to_string(::getpid()) + name;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ScratchPath(".ini");
    WriteBytes(path, data, size);
    std::vector<std::pair<std::string, std::string>> before;
    {
        IniFile ini(path);
        for (const auto& section : ini.ReadSections()) {
            for (const auto& kv : ini.ReadSectionValues(section)) before.push_back(kv);
            (void)ini.ReadBool(section, "Key", false);
            (void)ini.ReadInteger(section, "Key", 0);
        }
        // Renaming a section to its own name forces a save that changes nothing.
        auto names = ini.ReadSections();
        if (!names.empty()) ini.RenameSection(names.front(), names.front());
        ini.UpdateFile();
    }
    IniFile again(path);
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& section : again.ReadSections()) {
        for (const auto& kv : again.ReadSectionValues(section)) after.push_back(kv);
    }
    ::unlink(path.c_str());
    if (before != after) std::abort();  // a save must not change what reads back
    return 0;
}
