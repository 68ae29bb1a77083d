/*
 * Routes addresses and event sounds to one IShell held in an atomic pointer. Each call reads the
 * options anew, so a changed browser or sound applies at once. With no shell installed, every call
 * returns quietly.
 */
#include "app/Shell.h"

#include <atomic>

#include "app/Desktop.h"
#include "app/Locations.h"
#include "app/Options.h"

namespace {
std::atomic<IShell*> g_shell{nullptr};
}

IShell* SetShell(IShell* shell) { return g_shell.exchange(shell); }

void OpenURL(const std::string& address) {
    IShell* shell = g_shell.load();
    if (!shell) return;
    if (ReadOption(opt::Advanced_UseCostumBrowser)) {
        shell->StartProgram(ReadOption(opt::Advanced_Browser), {address});
    } else {
        shell->OpenWithDefaultHandler(address);
    }
}

void PlayEventSound(const std::string& name, bool byFile) {
    IShell* shell = g_shell.load();
    if (!shell) return;
    std::string file = name;
    if (!byFile) {
        StringOption key{opt::kSounds, name.c_str(), ""};
        file = ExpandAppDirMacro(ReadOption(key), Locations().AppDir);
    }
    if (!file.empty()) shell->PlaySoundFile(file);
}

int NodeIndexNear(int index, int rowCount) {
    if (rowCount <= 0) return -1;
    // A negative index lands on row 0.
    if (index < 0) return 0;
    return index >= rowCount ? rowCount - 1 : index;
}
