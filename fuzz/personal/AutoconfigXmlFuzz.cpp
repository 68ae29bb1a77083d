// Feeds an autoconfig file from the network to its reader: it either refuses the bytes
// with EAutoconfigXml or reads servers whose host names and ports are usable.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "personal/AutoconfigXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    try {
        const TAutoconfigReading reading = ReadAutoconfigXml(xml, "fuzz@example.test");
        if (reading.Found) {
            for (const TFoundServer* server :
                 {&reading.Found->Incoming, &reading.Found->Outgoing}) {
                if (server->Host.empty() || server->Port < 1 || server->Port > 65535)
                    __builtin_trap();
            }
        }
    } catch (const EAutoconfigXml&) {
    }
    return 0;
}
