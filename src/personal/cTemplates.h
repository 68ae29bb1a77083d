// Message templates: named presets for a new message, one section per template in the
// templates file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "personal/CompositionRequest.h"
#include "personal/NamedSections.h"

struct cTemplate {
    std::string Name;  // the section name
    std::string Subject;
    std::string To;  // several recipients separated by ","
    std::string CC;
    std::string BCC;
    std::string Signature;  // empty: the usual signature choice
    std::string Account;    // empty: the default account
    std::string TextFile;   // full path of a text file whose lines start the body; may be empty
    int FocusedItem = 0;    // 0 body, 1 subject, 2 To, 3 CC, 4 BCC
};

// The composition control that a template's FocusedItem stands for; a value outside
// 0..4 counts as 0 ("RichEdit").
std::string FocusControlOf(long long focusedItem);

// `text` with the recipients `more` appended, after a "," when `text` is not empty.
std::string AppendAddresses(const std::string& text, const std::string& more);

// Nothing is held in memory: every call reads or writes the templates file. The
// operations that change it, and LaunchTemplate, report refusals and failures through
// ReportError; Names and ReadTemplate throw EFileError for a file that exists but cannot
// be read (a missing file reads as empty). Main thread only.
class cTemplates {
  public:
    explicit cTemplates(std::string templatesFile);

    // Template names in file order.
    std::vector<std::string> Names() const;
    // The template's values; a missing key reads empty (FocusedItem 0).
    cTemplate ReadTemplate(const std::string& name) const;
    // Writes the eight keys into the section of t.Name, replacing a template of that name.
    // A name that cannot be a section name is refused.
    bool WriteTemplate(const cTemplate& t);
    bool DeleteTemplate(const std::string& name);

    // The new message a template starts: its texts, the focus control and the lines of
    // its text file. Nothing when the text file cannot be read (reported, naming the
    // template).
    std::optional<cCompositionRequest> LaunchTemplate(const std::string& name) const;

  private:
    cNamedSections sections_;
};
