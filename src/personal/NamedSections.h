// The named items of one settings file (accounts, signatures, templates): one section
// each, and a key of the options file that names the default item.
#pragma once

#include <string>
#include <vector>

// A key of the options file that names the default item of a list. With no section,
// the list has no default: Get gives empty and Set does nothing.
struct cDefaultName {
    std::string OptionsFile;
    std::string Section;
    std::string Key;

    // Empty when missing.
    std::string Get() const;
    // Throws EFileError when the options file cannot be read or saved.
    void Set(const std::string& name) const;
};

// Nothing is held in memory: every call reads or writes the files, and throws EFileError
// for a file that exists but cannot be read or saved (a missing file reads as empty).
// Rename reports a refused name through ReportError. Main thread only.
class cNamedSections {
  public:
    explicit cNamedSections(std::string file, cDefaultName defaultName = {});

    const std::string& FileName() const { return file_; }
    const cDefaultName& DefaultName() const { return default_; }

    // Item names in file order.
    std::vector<std::string> Names() const;
    bool Exists(const std::string& name) const;
    // The default item when one has exactly that name, else the first item, else empty.
    std::string EffectiveDefault() const;
    // Renames the item at `index` (file order) to the trimmed `newName`, keeping its keys
    // and position; the default follows the name (compared exactly, as the lists mark the
    // default line). An empty or unusable name, or one another item has in any letter
    // case, is reported (`duplicateText` for the latter) and gives false.
    bool Rename(size_t index, const std::string& newName, const std::string& duplicateText);
    // Erases the item's section. With `dropDefault`, a default that named it names none.
    void Erase(const std::string& name, bool dropDefault);

  private:
    std::string file_;
    cDefaultName default_;
};
