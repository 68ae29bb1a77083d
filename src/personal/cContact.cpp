/*
 * Maps cContact records to and from group-file sections. kTextFields pairs each single-line key
 * with its member, so reading, writing and cutting all walk one table. ShowOnContactPane, Gender
 * and Notes are handled beside the table, and WriteContact slots the first two in by position so
 * the section keeps the key order the header describes. Every text goes through CutContactText,
 * and Notes passes through EncodeNotes on write and DecodeNotes on read.
 */
#include "personal/cContact.h"

#include <array>
#include <utility>

#include "app/IniFile.h"
#include "personal/SectionNames.h"

namespace {

const size_t kMaxContactText = 255;

using TextField = std::pair<const char*, std::string cContact::*>;

// The single-line texts of the record with their keys, in the order a group file holds
// them; ShowOnContactPane follows the fourth, Gender the nineteenth, Notes comes last.
const std::array<TextField, 21> kTextFields{{
    {"NickName", &cContact::NickName},
    {"Email", &cContact::Email},
    {"SecondaryEmail", &cContact::SecondaryEmail},
    {"HomePage", &cContact::HomePage},
    {"HomeAddress", &cContact::HomeAddress},
    {"HomeStateOrProvince", &cContact::HomeStateOrProvince},
    {"HomeCountry", &cContact::HomeCountry},
    {"HomePhone", &cContact::HomePhone},
    {"HomeFax", &cContact::HomeFax},
    {"HomeMobile", &cContact::HomeMobile},
    {"WorkCompany", &cContact::WorkCompany},
    {"WorkAddress", &cContact::WorkAddress},
    {"WorkStateOrProvince", &cContact::WorkStateOrProvince},
    {"WorkPhone", &cContact::WorkPhone},
    {"WorkFax", &cContact::WorkFax},
    {"workPager", &cContact::workPager},
    {"BirthDate", &cContact::BirthDate},
    {"Anniversary", &cContact::Anniversary},
    {"ICQNumber", &cContact::ICQNumber},
    {"UseAccount", &cContact::UseAccount},
    {"UseSignature", &cContact::UseSignature},
}};
// These count the table entries written before the extra key: 4 puts ShowOnContactPane after
// HomePage, and 19 puts Gender after ICQNumber.
const size_t kShowOnPaneAfter = 4;
const size_t kGenderAfter = 19;

const char kStoredBreak[] = "#13#10";

// UTF-8 continuation bytes have the bit pattern 10xxxxxx; skipping them counts only lead bytes,
// which is one per character.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

cContact InitContact() { return cContact{}; }

std::string CutContactText(const std::string& text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsContinuationByte(text[i])) continue;
        // The check runs at the start of the 256th character, so the cut falls on a character
        // boundary. Example: 255 two-byte characters followed by "x" reach characters == 255 at
        // byte 510 and return the first 510 bytes; a text of 255 characters or fewer is returned
        // whole.
        if (characters == kMaxContactText) return text.substr(0, i);
        ++characters;
    }
    return text;
}

void CutContactFields(cContact& contact) {
    contact.FullName = CutContactText(contact.FullName);
    for (const auto& [key, member] : kTextFields) {
        contact.*member = CutContactText(contact.*member);
    }
}

void ReadContact(const IniFile& ini, const std::string& name, bool shortForm, cContact& contact) {
    contact.FullName = CutContactText(name);
    auto read = [&](const TextField& field) {
        contact.*field.second = CutContactText(ini.ReadString(name, field.first, ""));
    };
    if (shortForm) {
        // Index 1 is Email and index 3 is HomePage, the two fields the short form reads besides
        // FullName.
        read(kTextFields[1]);
        read(kTextFields[3]);
        return;
    }
    for (const auto& field : kTextFields) read(field);
    contact.ShowOnContactPane = ini.ReadBool(name, "ShowOnContactPane", true);
    contact.Gender = static_cast<int>(ini.ReadInteger(name, "Gender", 0));
    contact.Notes = DecodeNotes(ini.ReadString(name, "Notes", ""));
}

cContact ReadContact(const std::string& path, const std::string& name) {
    IniFile ini(path);
    cContact contact = InitContact();
    ReadContact(ini, name, false, contact);
    return contact;
}

void WriteContact(IniFile& ini, const cContact& contact) {
    const std::string& section = contact.FullName;
    for (size_t i = 0; i < kTextFields.size(); ++i) {
        const auto& [key, member] = kTextFields[i];
        ini.WriteString(section, key, SingleLine(CutContactText(contact.*member)));
        // i + 1 counts the entries already written, so the bool goes right after the fourth key.
        if (i + 1 == kShowOnPaneAfter) {
            ini.WriteBool(section, "ShowOnContactPane", contact.ShowOnContactPane);
        }
        if (i + 1 == kGenderAfter) ini.WriteInteger(section, "Gender", contact.Gender);
    }
    ini.WriteString(section, "Notes", KeepEnds(EncodeNotes(contact.Notes)));
}

void WriteContact(const std::string& path, const cContact& contact) {
    IniFile ini(path);
    WriteContact(ini, contact);
    ini.UpdateFile();
}

std::string EncodeNotes(const std::string& notes) {
    std::string out;
    for (size_t i = 0; i < notes.size(); ++i) {
        char c = notes[i];
        if (c == '\r' || c == '\n') {
            out += kStoredBreak;
            // A CR directly followed by LF is one break, so "a\r\nb" becomes "a#13#10b", while
            // "a\n\nb" gives two markers.
            if (c == '\r' && i + 1 < notes.size() && notes[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::string DecodeNotes(const std::string& stored) {
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = stored.find(kStoredBreak, pos)) != std::string::npos;) {
        out.append(stored, pos, hit - pos);
        out += "\r\n";
        // sizeof counts the terminating NUL, so subtracting one skips exactly the six marker
        // characters.
        pos = hit + sizeof(kStoredBreak) - 1;
    }
    out.append(stored, pos, std::string::npos);
    return out;
}
