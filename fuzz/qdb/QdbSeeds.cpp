// Writes the seed inputs of the container fuzz target into the folder given: containers
// made by the engine itself (plain, compressed, protected by the fuzz target's password),
// each after a 0 byte, and one payload after a 1 byte.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "qdb/TQDB.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteSeed(const std::string& path, char choice, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << choice << bytes;
}

// A container of three items made with `setup` applied, as its file bytes.
template <typename Setup>
std::string Container(const std::string& path, Setup setup) {
    {
        TQDB db;
        db.SetFileName(path);
        setup(db);
        db.AddItem("first item", "PR35Msg_1");
        db.AddItem(std::string(300, 'x'), "PR35Msg_2");
        db.AddItem("third item, a little longer than the first", "PR35Msg_3");
        db.Close();
    }
    std::string bytes = ReadAll(path);
    std::filesystem::remove(path);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: qdb_fuzz_seed_maker FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    const std::string scratch = folder + "/scratch.QDB";
    WriteSeed(folder + "/plain", 0, Container(scratch, [](TQDB&) {}));
    WriteSeed(folder + "/compressed", 0, Container(scratch, [](TQDB& db) { db.CompressAll(); }));
    WriteSeed(folder + "/password", 0,
              Container(scratch, [](TQDB& db) { db.SetPassword("fuzz"); }));
    WriteSeed(folder + "/payload", 1, "a payload that compresses: aaaaaaaaaaaaaaaaaaaaaaaa");
    return 0;
}
