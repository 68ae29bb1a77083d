/*
 * Keeps an INI file in memory as ordered sections of lines, so saving puts comments, blank lines
 * and unknown lines back where they were. The constructor loads the file through Reload and Parse.
 * Lookups match section and key names without regard to ASCII letter case, and the first match
 * wins. Writes edit the lines and set dirty_; UpdateFile serializes with CR LF line ends and
 * writes only when something changed. Values are stored as written, and reads strip blanks and one
 * pair of enclosing quotes.
 */
#include "app/IniFile.h"

#include <charconv>
#include <cstring>

#include "app/AtomicFile.h"

namespace {

// Only ASCII letters are folded; any other byte, including UTF-8, must match exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

std::string Unquote(std::string v) {
    v = Trim(v);
    // For example, a stored value of `  "  a b "` reads as "  a b ". Only one pair of quotes is
    // stripped, and a lone quote stays.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

bool SameText(const std::string& a, const std::string& b) {
    // Folding never changes the length, so names of different lengths can never match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) { Reload(); }

IniFile::~IniFile() = default;

void IniFile::Reload() {
    bool found = false;
    // A missing file gives empty text, so the object starts without sections.
    std::string text = ReadFileIfExists(path_, found);
    leading_.clear();
    sections_.clear();
    // Everything is cleared before parsing, so a reload replaces the contents rather than merging
    // with them, and unsaved changes are dropped.
    Parse(text);
    dirty_ = false;
}

void IniFile::Parse(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(pos, end - pos);
        // When the last line has no newline, end equals the size, so pos goes past the size and
        // the loop ends.
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = Trim(raw);
        // A section line needs "[" first and "]" somewhere after it; any text after "]" is
        // dropped, so "[Info] x" names the section "Info".
        if (line.size() >= 2 && line.front() == '[' && line.find(']') != std::string::npos) {
            std::string name = Trim(line.substr(1, line.find(']') - 1));
            // A repeated section name makes a separate section: lookups find the first one, and
            // ReadSections lists the name once.
            sections_.push_back(Section{name, {}});
            continue;
        }
        size_t eq = line.find('=');
        std::string key = eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
        // A line whose key trims to nothing stays a raw line, so saving keeps it whole.
        bool isKey = !key.empty() && line[0] != ';';
        // The value is the text after the first "=", untrimmed: "k = v" stores key "k" and value "
        // v", and reads trim it.
        Line entry = isKey ? Line{key, line.substr(eq + 1)} : Line{"", raw};
        if (sections_.empty()) {
            // Lines before any section are kept raw, even key lines, and are written back first.
            leading_.push_back(raw);
        } else {
            sections_.back().lines.push_back(std::move(entry));
        }
    }
}

std::string IniFile::Serialize() const {
    std::string out;
    for (const auto& l : leading_) out += l + "\r\n";
    for (const auto& s : sections_) {
        out += "[" + s.name + "]\r\n";
        for (const auto& l : s.lines) {
            // Raw lines are written exactly as they were read; key lines are rebuilt from the
            // trimmed key and the stored value.
            out += l.key.empty() ? l.value : l.key + "=" + l.value;
            out += "\r\n";
        }
    }
    return out;
}

void IniFile::UpdateFile() {
    if (!dirty_) return;
    WriteFileAtomically(path_, Serialize(), 0600);
    // dirty_ is cleared only after the write returns, so a failed write leaves the changes marked.
    dirty_ = false;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const {
    for (const auto& s : sections_) {
        if (SameText(s.name, name)) return &s;
    }
    return nullptr;
}

IniFile::Section* IniFile::FindSection(const std::string& name) {
    // Reuses the const search and casts the result back, since this overload is only called on a
    // non-const object.
    return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

const IniFile::Line* IniFile::FindKey(const std::string& section, const std::string& key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    for (const auto& l : s->lines) {
        // Raw lines have an empty key and are skipped; for a repeated key, the first line is the
        // one read.
        if (!l.key.empty() && SameText(l.key, key)) return &l;
    }
    return nullptr;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    const Line* l = FindKey(section, key);
    return l ? Unquote(l->value) : def;
}

long long IniFile::ReadInteger(const std::string& section, const std::string& key,
                               long long def) const {
    const Line* l = FindKey(section, key);
    if (!l) return def;
    std::string v = Unquote(l->value);
    const char* first = v.data();
    if (!v.empty() && v[0] == '+') ++first;
    long long result = 0;
    auto [ptr, ec] = std::from_chars(first, v.data() + v.size(), result);
    // Overflow, text after the digits, or no digits at all give the default: "12x" reads as def,
    // "+42" as 42.
    if (ec != std::errc() || ptr != v.data() + v.size() || first == ptr) return def;
    return result;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // For example, "2" and "-1" read as true, "0" as false, and "yes" as def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back(Section{section, {}});
        s = &sections_.back();
    }
    // The flag is set even when the value does not change, so UpdateFile still writes afterwards.
    dirty_ = true;
    for (auto& l : s->lines) {
        // Only the first matching key is changed; later duplicates keep their old values.
        if (!l.key.empty() && SameText(l.key, key)) {
            l.value = value;
            return;
        }
    }
    // New keys go after the last key line, so trailing blank lines stay trailing.
    auto insertAt = s->lines.end();
    // For example, with the lines [a=1, "", ""], a new key b goes in before the blanks, giving
    // [a=1, b=2, "", ""]; a comment line stops the walk.
    while (insertAt != s->lines.begin() && std::prev(insertAt)->key.empty() &&
           Trim(std::prev(insertAt)->value).empty()) {
        --insertAt;
    }
    s->lines.insert(insertAt, Line{key, value});
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(const std::string& section) const {
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindKey(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& s : sections_) {
        bool seen = false;
        // Names are compared without regard to case, and the first spelling seen is kept.
        for (const auto& n : names) seen = seen || SameText(n, s.name);
        if (!seen) names.push_back(s.name);
    }
    return names;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    for (const auto& kv : ReadSectionValues(section)) keys.push_back(kv.first);
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(
    const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> values;
    // Only the first section of that name is read; keys in repeated sections are not merged in.
    const Section* s = FindSection(section);
    if (!s) return values;
    for (const auto& l : s->lines) {
        if (l.key.empty()) continue;
        bool seen = false;
        for (const auto& kv : values) seen = seen || SameText(kv.first, l.key);
        if (!seen) values.emplace_back(l.key, Unquote(l.value));
    }
    return values;
}

void IniFile::EraseSection(const std::string& section) {
    // Every section of that name is erased, not just the first one.
    for (auto it = sections_.begin(); it != sections_.end();) {
        if (SameText(it->name, section)) {
            it = sections_.erase(it);
            dirty_ = true;
        } else {
            ++it;
        }
    }
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
    Section* s = FindSection(section);
    if (!s) return;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (!it->key.empty() && SameText(it->key, key)) {
            // Returning right after erase avoids stepping an iterator that erase has invalidated;
            // only the first matching key goes.
            s->lines.erase(it);
            dirty_ = true;
            return;
        }
    }
}

bool IniFile::RenameSection(const std::string& oldName, const std::string& newName) {
    Section* s = FindSection(oldName);
    if (!s) return false;
    // The new name is not checked against existing sections, so it may repeat one of them.
    s->name = newName;
    dirty_ = true;
    return true;
}

void RenameIniSection(const std::string& path, size_t index, const std::string& newName) {
    IniFile ini(path);
    auto names = ini.ReadSections();
    // index counts distinct names in the order ReadSections lists them; an index out of range
    // changes nothing and writes nothing.
    if (index >= names.size()) return;
    ini.RenameSection(names[index], newName);
    ini.UpdateFile();
}
