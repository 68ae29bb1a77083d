/*
 * Works on an INI group file in which each section is read as one contact. ContactLines reads
 * every section into a list line and sorts the lines by name. ContactDetails joins a contact's
 * home and phone fields into the texts of the two panes. MailToContacts builds a composition
 * request from the sections' Email keys. TransferContacts copies sections key by key into another
 * file and, for a move, erases them from the source only after the target has been saved.
 */
#include "personal/AddressBook.h"

#include <algorithm>
#include <filesystem>

#include "app/IniFile.h"
#include "app/Utils.h"
#include "personal/ContactsSupport.h"
#include "personal/ReportFailures.h"
#include "personal/SectionNames.h"
#include "personal/cContact.h"

namespace {

// The non-empty texts, each followed by CR LF; `none` when all are empty.
std::string DetailLines(std::initializer_list<const std::string*> fields, const char* none) {
    // For example, if only HomePhone "123" and HomeMobile "456" are filled, the text is
    // "123\r\n456\r\n". If all three fields are empty, the `none` text is returned.
    std::string text;
    for (const std::string* field : fields) {
        if (!field->empty()) text += *field + "\r\n";
    }
    return text.empty() ? none : text;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // When equivalent cannot decide, for example because the target file does not exist yet, the
    // normalized paths are compared instead.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

}  // namespace

std::vector<cContactLine> ContactLines(const std::string& groupFile) {
    const IniFile ini(groupFile);
    std::vector<cContactLine> lines;
    for (const std::string& name : ini.ReadSections()) {
        cContact c = InitContact();
        ReadContact(ini, name, true, c);
        lines.push_back({c.FullName, c.Email, c.HomePage});
    }
    // stable_sort keeps the file order of names that are equal once lowercased, such as "Ann" and
    // "ann".
    std::stable_sort(lines.begin(), lines.end(), [](const cContactLine& a, const cContactLine& b) {
        return LowerCase(a.Name) < LowerCase(b.Name);
    });
    return lines;
}

cContactDetails ContactDetails(const cContact& c) {
    return {
        DetailLines({&c.HomeAddress, &c.HomeStateOrProvince, &c.HomeCountry},
                    "(No Home Info avaliable)"),
        DetailLines({&c.HomePhone, &c.HomeFax, &c.HomeMobile}, "(No Contacting Info avaliable)")};
}

cCompositionRequest MailToContacts(const std::string& groupFile,
                                   const std::vector<std::string>& names) {
    // A single name goes through MailToContact, which also carries the account and signature. An
    // empty list gives a request with an empty To.
    if (names.size() == 1) return MailToContact(groupFile, names.front(), "");
    const IniFile ini(groupFile);
    cCompositionRequest request;
    for (size_t i = 0; i < names.size(); ++i) {
        // A contact without an Email key still adds a comma, so three names with a missing middle
        // address give "a,,c".
        if (i > 0) request.To += ",";
        request.To += ini.ReadString(names[i], "Email", "");
    }
    return request;
}

bool TransferContacts(const std::string& fromFile, const std::string& toFile,
                      const std::vector<std::string>& names, bool move) {
    // The same file on both sides gives false at once, before anything is opened or reported.
    if (SameFile(fromFile, toFile)) return false;
    return ReportFailures(move ? "moving contacts" : "copying contacts", [&] {
        IniFile from(fromFile);
        IniFile to(toFile);
        std::vector<std::string> copied;
        for (const std::string& name : names) {
            // Names the source lacks are not added to `copied`, so a move never erases them.
            if (!from.SectionExists(name)) continue;
            // Values are read trimmed and unquoted; KeepEnds writes them back so that they
            // read the same in the target.
            const auto values = from.ReadSectionValues(name);
            // A section without keys is made in the target by its default address.
            if (values.empty()) to.WriteString(name, "Email", "");
            for (const auto& [key, value] : values) to.WriteString(name, key, KeepEnds(value));
            copied.push_back(name);
        }
        // The target is written before the source is touched. If this save throws, ReportFailures
        // handles it and the source still holds every contact.
        to.UpdateFile();
        if (!move) return true;
        // Only the sections that were actually copied are erased from the source.
        for (const std::string& name : copied) from.EraseSection(name);
        from.UpdateFile();
        return true;
    });
}
