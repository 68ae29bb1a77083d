/*
 * Keeps message templates as sections of an ini-style file and turns one into a composition
 * request. ReadTemplate and WriteTemplate walk the same kTexts table of key names and member
 * pointers, so the seven texts are read and written in one place, with FocusedItem handled apart
 * as an integer. WriteTemplate checks the name before opening the file, then runs the write inside
 * ReportFailures. LaunchTemplate reads the template, loads its text file and maps FocusedItem to a
 * control name, catching every exception itself.
 */
#include "personal/cTemplates.h"

#include <array>
#include <utility>

#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "personal/ReportFailures.h"
#include "personal/SectionNames.h"
#include "store/cPR3Message.h"

namespace {

using TemplateText = std::pair<const char*, std::string cTemplate::*>;

// The texts in the order a template section holds them; "FocusedItem" comes last.
const std::array<TemplateText, 7> kTexts{{
    {"Subject", &cTemplate::Subject},
    {"To", &cTemplate::To},
    {"CC", &cTemplate::CC},
    {"BCC", &cTemplate::BCC},
    {"Signature", &cTemplate::Signature},
    {"Account", &cTemplate::Account},
    {"TextFile", &cTemplate::TextFile},
}};

}  // namespace

// The index is clamped into the table: 3 gives "edtCC", while -1 or 7 both give "RichEdit".
std::string FocusControlOf(long long focusedItem) {
    static const char* const kControls[] = {"RichEdit", "edtSubject", "edtTo", "edtCC", "edtBCC"};
    return kControls[(focusedItem >= 0 && focusedItem <= 4) ? focusedItem : 0];
}

std::string AppendAddresses(const std::string& text, const std::string& more) {
    // For example "a@x" and "b@y" give "a@x,b@y", and an empty `text` gives "b@y" with no leading
    // comma.
    return text.empty() ? more : text + "," + more;
}

cTemplates::cTemplates(std::string templatesFile) : sections_(std::move(templatesFile)) {}

std::vector<std::string> cTemplates::Names() const { return sections_.Names(); }

cTemplate cTemplates::ReadTemplate(const std::string& name) const {
    IniFile ini(sections_.FileName());
    cTemplate t;
    t.Name = name;
    // Each entry pairs a key with a member pointer, so a missing key leaves that member an empty
    // string.
    for (const auto& [key, member] : kTexts) t.*member = ini.ReadString(name, key, "");
    // The integer is narrowed to int here, and FocusControlOf maps an out-of-range value to the
    // body later.
    t.FocusedItem = static_cast<int>(ini.ReadInteger(name, "FocusedItem", 0));
    return t;
}

bool cTemplates::WriteTemplate(const cTemplate& t) {
    // A refused name is reported and returns before the file is opened, so nothing is written.
    std::string problem = SectionNameProblem(t.Name);
    if (!problem.empty()) {
        ReportError(problem);
        return false;
    }
    // ReportFailures turns a failure inside the lambda into a report; the lambda itself only
    // returns true.
    return ReportFailures("saving a template", [&] {
        IniFile ini(sections_.FileName());
        const std::string section = TrimName(t.Name);
        for (const auto& [key, member] : kTexts) {
            ini.WriteString(section, key, KeepEnds(SingleLine(t.*member)));
        }
        ini.WriteInteger(section, "FocusedItem", t.FocusedItem);
        // UpdateFile runs once, after all eight keys are set.
        ini.UpdateFile();
        return true;
    });
}

bool cTemplates::DeleteTemplate(const std::string& name) {
    return ReportFailures("deleting a template", [&] {
        sections_.Erase(name, false);
        return true;
    });
}

std::optional<cCompositionRequest> cTemplates::LaunchTemplate(const std::string& name) const {
    try {
        cTemplate t = ReadTemplate(name);
        cCompositionRequest request;
        // With no TextFile the body stays empty; a throw from ReadWholeFile is caught below and
        // becomes nullopt plus a report naming the template.
        if (!t.TextFile.empty()) request.BodyLines = pr3m_SplitLines(ReadWholeFile(t.TextFile));
        request.Account = t.Account;
        request.Signature = t.Signature;
        request.Subject = t.Subject;
        request.CC = t.CC;
        request.BCC = t.BCC;
        request.FocusControl = FocusControlOf(t.FocusedItem);
        request.To = t.To;
        return request;
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while luanching the template " +
                    QuoteFailure(name));
        return std::nullopt;
    }
}
