// The contact record and its form in a group file (one section per contact).
#pragma once

#include <string>

class IniFile;

// One contact. Every text but Notes holds at most 255 characters (counted as UTF-8
// characters, so a cut never splits one); Notes has no limit and separates its lines
// with CR LF.
struct cContact {
    std::string FullName;  // the section name; unique within its group
    std::string NickName;
    std::string Email;
    std::string SecondaryEmail;
    std::string HomePage;
    bool ShowOnContactPane = true;
    std::string HomeAddress;
    std::string HomeStateOrProvince;
    std::string HomeCountry;
    std::string HomePhone;
    std::string HomeFax;
    std::string HomeMobile;
    std::string WorkCompany;
    std::string WorkAddress;
    std::string WorkStateOrProvince;
    std::string WorkPhone;
    std::string WorkFax;
    std::string workPager;
    std::string BirthDate;     // free text
    std::string Anniversary;   // free text
    std::string ICQNumber;     // free text
    int Gender = 0;            // 0 unspecified, 1 male, 2 female
    std::string UseAccount;    // account for mail to this contact; empty: none
    std::string UseSignature;  // signature for mail to this contact; empty: none
    std::string Notes;
};

// A new record: every text empty, ShowOnContactPane true, Gender 0.
cContact InitContact();

// The first 255 characters of `text` (UTF-8 characters, not bytes).
std::string CutContactText(const std::string& text);
// Cuts every text field but Notes, as a record taking values from a dialog must.
void CutContactFields(cContact& contact);

// Reads the contact `name` of the group file held by `ini`. With `shortForm` only
// FullName, Email and HomePage are set; the other fields keep what `contact` held.
// A missing key reads as its default.
void ReadContact(const IniFile& ini, const std::string& name, bool shortForm, cContact& contact);
// Reads from the group file at `path`; a missing file reads as an empty group.
cContact ReadContact(const std::string& path, const std::string& name);

// Writes the 24 keys "NickName" … "Notes" into the section FullName (keys already there
// are overwritten), texts cut to 255 characters and kept on one line; in Notes every
// line break is stored as "#13#10". The caller saves `ini`.
void WriteContact(IniFile& ini, const cContact& contact);
// Writes into the group file at `path` and saves it. Throws EFileError.
void WriteContact(const std::string& path, const cContact& contact);

// Notes as a group file stores them: every line break (CR LF, or a lone CR or LF) as the
// six characters "#13#10".
std::string EncodeNotes(const std::string& notes);
// Stored notes back as text: every "#13#10" becomes CR LF.
std::string DecodeNotes(const std::string& stored);
