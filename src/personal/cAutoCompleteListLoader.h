// Builds the address list of a composition window's auto-completion on a worker thread.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class cContactGroups;

// Reads the group files on its own thread and hands over the finished list through
// Loaded(): the list is stored before the flag is set (release), and AutoCompleteList()
// may be read only after Loaded() returned true (acquire). The loader works on the group
// files given at construction (a copy of the group list taken when the window opens), so
// later changes to the group list cannot race with it. The destructor waits for the
// thread. A group file that cannot be read adds nothing.
class cAutoCompleteListLoader {
  public:
    // Starts loading at once; `groupFiles` in group order.
    explicit cAutoCompleteListLoader(std::vector<std::string> groupFiles);
    // Starts loading the files of every group of `groups` as the list stands now.
    explicit cAutoCompleteListLoader(const cContactGroups& groups);
    ~cAutoCompleteListLoader();
    cAutoCompleteListLoader(const cAutoCompleteListLoader&) = delete;
    cAutoCompleteListLoader& operator=(const cAutoCompleteListLoader&) = delete;

    bool Loaded() const { return loaded_.load(std::memory_order_acquire); }
    // The list; empty until Loaded() is true.
    const std::vector<std::string>& AutoCompleteList() const;

    // The entries of one group file: for each contact in file order, its Email and then
    // "name <Email>", its SecondaryEmail and then "name <SecondaryEmail>", each pair only
    // when that address is not empty. Nothing is sorted or de-duplicated.
    static void AppendEntries(const std::string& groupFile, std::vector<std::string>& list);

  private:
    void Run();

    const std::vector<std::string> groupFiles_;
    std::vector<std::string> list_;
    std::atomic<bool> loaded_{false};
    std::thread thread_;
};
