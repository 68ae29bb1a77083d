// The contact browser's lists: the contacts of one group to pick from, and the chosen
// contacts whose addresses become a recipients text. The browser's size and pane sizes
// are kept in the options file ("BrowseContacts").
#pragma once

#include <string>
#include <vector>

struct cBrowsedContact {
    std::string Name;
    std::string Email;

    bool operator==(const cBrowsedContact&) const = default;
};

// Held in memory for one use of the browser; only ShowGroup reads a file. Rows are
// positions in the list they name. Main thread only.
class cContactBrowser {
  public:
    // Lists the contacts of the group file, sorted by name without regard to case, each
    // with its "Email". The chosen list is kept: a contact chosen before is listed again.
    // A missing file lists none; throws EFileError for one that cannot be read.
    void ShowGroup(const std::string& groupFile);

    const std::vector<cBrowsedContact>& Available() const { return available_; }
    const std::vector<cBrowsedContact>& Chosen() const { return chosen_; }

    // Moves the available contacts at `rows` (any order; duplicates and rows out of range
    // are ignored) to the end of the chosen list, keeping their order. Returns the row to
    // focus in the available list: the first row that moved, or the last row when the
    // list got shorter than that, or -1 when it is empty or nothing moved.
    int Add(const std::vector<int>& rows);
    int AddAll();
    // Drops the chosen contacts at `rows`; returns the chosen row to focus as Add does.
    int Remove(const std::vector<int>& rows);
    void RemoveAll() { chosen_.clear(); }

    // The chosen addresses in list order joined by ","; a contact without an address
    // gives an empty item.
    std::string Result() const;

  private:
    std::vector<cBrowsedContact> available_;
    std::vector<cBrowsedContact> chosen_;
};

// The browser's window size and the sizes of its group pane and upper contact list.
struct cBrowserLayout {
    int Height = 0;
    int Width = 0;
    int LeftPaneWidth = 0;
    int TopPaneHeight = 0;
};

// "BrowseContacts" of the options file; a missing key keeps the value of `design`.
// Throws EFileError for an options file that cannot be read.
cBrowserLayout ReadBrowserLayout(const std::string& optionsFile, const cBrowserLayout& design);
// Throws EFileError when the options file cannot be read or saved.
void WriteBrowserLayout(const std::string& optionsFile, const cBrowserLayout& layout);
