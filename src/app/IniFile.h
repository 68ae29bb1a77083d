// Settings files: sections of "key=value" lines.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One settings file held in memory between loading and saving.
//
// Conventions shared by every settings file of the program:
// - section names and keys are matched without regard to ASCII case; the first
//   section or key of a name wins when a file repeats one;
// - a value is read trimmed of blanks, and one pair of enclosing double quotes is
//   removed, so a value written as "\"> \"" keeps its blank;
// - integers are decimal; a value that is not a whole decimal number reads as the
//   reader's default; a boolean is an integer, any non-zero value being true;
// - a missing file reads as empty; lines are written with CR LF endings; lines that
//   are neither sections nor keys (comments, blanks) are kept where they stand;
// - there is no limit on the length of a value or of the section list.
//
// Changes stay in memory until UpdateFile(), which replaces the file atomically
// (see WriteFileAtomically) and throws EFileError on failure; the caller reports it.
// The destructor saves nothing: changes never passed to UpdateFile() are dropped, and
// this class never reports through the error log (which itself reads settings).
class IniFile {
  public:
    // Loads `path`. Throws EFileError when the file exists but cannot be read.
    explicit IniFile(std::string path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& FileName() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    long long ReadInteger(const std::string& section, const std::string& key, long long def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, long long value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Section names in file order.
    std::vector<std::string> ReadSections() const;
    // Keys of one section in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // Key and (read) value pairs of one section in file order.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        const std::string& section) const;

    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);
    // Renames a section in place, keeping its keys and position. Returns false when
    // the section does not exist.
    bool RenameSection(const std::string& oldName, const std::string& newName);

    // Writes pending changes; does nothing when there are none.
    void UpdateFile();
    // Drops pending changes and reloads the file.
    void Reload();

  private:
    struct Line {
        std::string key;    // empty for a comment or blank line
        std::string value;  // the value as written (untrimmed), or the raw line
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    const Section* FindSection(const std::string& name) const;
    Section* FindSection(const std::string& name);
    const Line* FindKey(const std::string& section, const std::string& key) const;
    void Parse(const std::string& text);
    std::string Serialize() const;

    std::string path_;
    std::vector<std::string> leading_;  // lines before the first section
    std::vector<Section> sections_;
    bool dirty_ = false;
};

// Equality of two names without regard to ASCII case (never the user's locale).
bool SameText(const std::string& a, const std::string& b);

// Renames the section at `index` (position in file order) of the file at `path` and
// saves the file; keys and values are untouched. Does nothing when there is no such
// section. Throws EFileError when the file cannot be saved.
void RenameIniSection(const std::string& path, size_t index, const std::string& newName);
