/*
 * Lists, renames and erases the sections of one settings file, keeping the options key that names
 * the default item in step. cDefaultName reads or writes that key on each call.
 */
#include "personal/NamedSections.h"

#include "app/IniFile.h"
#include "personal/SectionNames.h"

std::string cDefaultName::Get() const {
    // An empty Section means the list has no default, so no file is read.
    if (Section.empty()) return {};
    return IniFile(OptionsFile).ReadString(Section, Key, "");
}

void cDefaultName::Set(const std::string& name) const {
    if (Section.empty()) return;
    IniFile options(OptionsFile);
    options.WriteString(Section, Key, name);
    options.UpdateFile();
}

cNamedSections::cNamedSections(std::string file, cDefaultName defaultName)
    : file_(std::move(file)), default_(std::move(defaultName)) {}

std::vector<std::string> cNamedSections::Names() const { return IniFile(file_).ReadSections(); }

bool cNamedSections::Exists(const std::string& name) const {
    return IniFile(file_).SectionExists(name);
}

std::string cNamedSections::EffectiveDefault() const {
    const std::vector<std::string> names = Names();
    const std::string wanted = default_.Get();
    for (const auto& n : names) {
        // The comparison is exact, so a default that differs only in letter case falls back to the
        // first item.
        if (n == wanted) return n;
    }
    return names.empty() ? std::string() : names.front();
}

bool cNamedSections::Rename(size_t index, const std::string& newName,
                            const std::string& duplicateText) {
    const std::vector<std::string> names = Names();
    if (index >= names.size()) return false;
    if (!CheckNewName(newName, names, duplicateText, index)) return false;
    const std::string trimmed = TrimName(newName);
    // The default key moves to the new name before the section is renamed, matched exactly.
    if (names[index] == default_.Get()) default_.Set(trimmed);
    RenameIniSection(file_, index, trimmed);
    return true;
}

void cNamedSections::Erase(const std::string& name, bool dropDefault) {
    IniFile ini(file_);
    ini.EraseSection(name);
    ini.UpdateFile();
    // Only an exact match clears the default.
    if (dropDefault && name == default_.Get()) default_.Set("");
}
