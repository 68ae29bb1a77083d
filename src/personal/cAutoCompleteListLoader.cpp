/*
 * Collects completion entries for a composition window off the main thread. The constructor copies
 * the group file paths and starts a thread that runs Run, which fills a local list through
 * AppendEntries, moves it into list_ and then publishes it by setting loaded_ with release order.
 * Readers check Loaded before AutoCompleteList, and the destructor joins the thread.
 */
#include "personal/cAutoCompleteListLoader.h"

#include <pthread.h>
#include <sched.h>

#include "app/IniFile.h"
#include "personal/cContactGroups.h"

namespace {

std::vector<std::string> FilesOf(const cContactGroups& groups) {
    std::vector<std::string> files;
    for (const auto& name : groups.Names()) files.push_back(groups.GetGroupFile(name));
    return files;
}

}  // namespace

// thread_ is the last member, so groupFiles_, list_ and loaded_ are fully built before Run starts
// using them.
cAutoCompleteListLoader::cAutoCompleteListLoader(std::vector<std::string> groupFiles)
    : groupFiles_(std::move(groupFiles)), thread_([this] { Run(); }) {}

cAutoCompleteListLoader::cAutoCompleteListLoader(const cContactGroups& groups)
    : cAutoCompleteListLoader(FilesOf(groups)) {}

cAutoCompleteListLoader::~cAutoCompleteListLoader() {
    if (thread_.joinable()) thread_.join();
}

const std::vector<std::string>& cAutoCompleteListLoader::AutoCompleteList() const {
    static const std::vector<std::string> kNone;
    // Until the flag is set the worker may still be writing list_, so callers get a shared empty
    // list instead.
    return Loaded() ? list_ : kNone;
}

void cAutoCompleteListLoader::AppendEntries(const std::string& groupFile,
                                            std::vector<std::string>& list) {
    IniFile ini(groupFile);
    for (const auto& name : ini.ReadSections()) {
        for (const char* key : {"Email", "SecondaryEmail"}) {
            std::string address = ini.ReadString(name, key, "");
            if (address.empty()) continue;
            list.push_back(address);
            // Example: section "Ann" with Email "a@x" adds "a@x" and then "Ann <a@x>".
            list.push_back(name + " <" + address + ">");
        }
    }
}

void cAutoCompleteListLoader::Run() {
    // The lowest priority, so opening a composition window is not slowed down.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    std::vector<std::string> list;
    for (const auto& file : groupFiles_) {
        try {
            AppendEntries(file, list);
        } catch (const std::exception&) {
            // An unreadable group adds nothing; completion still works for the others.
        }
    }
    list_ = std::move(list);
    loaded_.store(true, std::memory_order_release);
}
