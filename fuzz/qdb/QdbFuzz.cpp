// Reads arbitrary bytes as a container (opening, reading, changing, packing it) and as a
// compressed payload (expanding it, and checking that compressing it round-trips).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/AtomicFile.h"
#include "qdb/QdbCompress.h"
#include "qdb/TQDB.h"

namespace {

// Memory-backed when available: every open, commit and close flushes to disk.
std::string MakeFolder() {
    // Memory-backed /dev/shm is tried first, then /tmp; mkdtemp fills the XXXXXX in the pattern's
    // own buffer, so the returned pattern is the created folder's name.
    for (std::string pattern : {"/dev/shm/qdbfuzzXXXXXX", "/tmp/qdbfuzzXXXXXX"}) {
        if (::mkdtemp(pattern.data())) return pattern;
    }
    // Without a scratch folder no input can be run, so the process stops.
    std::abort();
}

const std::string& FuzzFile() {
    // The function-local statics make the folder once per process on the first call and register
    // the atexit removal only once.
    static const std::string folder = MakeFolder();
    static const std::string path = folder + "/fuzz.QDB";
    static const int removeAtExit = std::atexit([] { std::filesystem::remove_all(folder); });
    (void)removeAtExit;
    return path;
}

void ReadAsContainer(const std::string& bytes) {
    WriteFileAtomically(FuzzFile(), bytes);
    try {
        TQDB db;
        // The password answered on demand matches the one the seed maker gives its protected
        // container, so that seed opens.
        db.OnDemandPassword = [](TQDB&, std::string& password) { password = "fuzz"; };
        db.SetFileName(FuzzFile());
        db.SetCacheSize(0);
        for (int i = 0; i < db.ItemCount(); ++i) {
            db.SetItemIndex(i);
            // Each item is read under its own try, so one unreadable item does not stop the reads
            // of the rest.
            try {
                db.GetItem();
            } catch (const EQDBError&) {
            }
        }
        for (const auto& e : db.InternalEntries()) {
            try {
                db.GetInternalItem(e.Key);
            } catch (const EQDBError&) {
            }
        }
        // Adding and changing items after reading unknown bytes makes the commit rewrite the
        // container, which exercises the write path too.
        db.AddItem("new item", "fuzz-new-key");
        if (db.ItemCount() > 1) {
            db.SetItemIndex(0);
            db.ChangeItem(std::string(40, 'c'));
        }
        db.CompressAll();
        db.Commit();
    } catch (const EQDBError&) {
    }
}

void ReadAsPayload(const std::string& bytes) {
    try {
        // Expanding arbitrary bytes may be refused with ECorruptPayload; the result is not
        // checked.
        ExpandPayload(bytes);
    } catch (const ECorruptPayload&) {
    }
    // Not caught: any bytes, once compressed, must expand back exactly, and a throw here also ends
    // the run with a failure.
    if (ExpandPayload(CompressPayload(bytes)) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The first byte chooses the reading: odd means payload, even means container, matching the 1
    // and 0 bytes the seed maker writes.
    if (data[0] & 1) {
        ReadAsPayload(bytes);
    } else {
        ReadAsContainer(bytes);
    }
    return 0;
}
