/*
 * Builds the two saved forms of one stored message as CR LF byte strings. The message file form
 * takes ExportMessage's lines and notes as they are. The text form reads the record's own header
 * and body lines and unfolds and decodes the header fields. WantsMessageFile looks only at the
 * file name, so the caller picks a form before building it.
 */
#include "exchange/MessageSave.h"

#include "app/Utils.h"
#include "exchange/MessageExport.h"
#include "mime/HeaderUtils.h"

namespace {

void AppendLines(const std::vector<std::string>& lines, std::string& out) {
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
}

// The stored header lines with every folded field joined into one line.
std::vector<std::string> UnfoldedHeaders(const std::vector<std::string>& headers) {
    std::vector<std::string> fields;
    for (const std::string& line : headers) {
        // A line that opens with a blank or tab continues the field before it. If it comes first,
        // with no field yet, it is kept as a line of its own.
        const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (continuation && !fields.empty()) {
            // Each continuation is trimmed and joined by one blank: "Subject: a" followed by "\tb"
            // gives "Subject: a b".
            fields.back() += ' ' + Trim(line);
        } else {
            fields.push_back(line);
        }
    }
    return fields;
}

}  // namespace

std::string MessageFileBytes(const cPR3Message& rec, std::vector<std::string>* notes) {
    TExportedMessage exported = ExportMessage(rec);
    if (notes) *notes = std::move(exported.Notes);
    std::string out;
    AppendLines(exported.Lines, out);
    return out;
}

std::string MessageTextBytes(const cPR3Message& rec) {
    std::string out;
    for (const std::string& field : UnfoldedHeaders(rec.Headers)) {
        const size_t colon = field.find(':');
        if (colon == std::string::npos) {
            out += DecodeEncodedWords(field) + "\r\n";
            continue;
        }
        const std::string value = DecodeEncodedWords(Trim(field.substr(colon + 1)));
        // The name keeps its colon, and one blank goes before a non-empty value. So "Subject:
        // Hi" becomes "Subject: Hi", and an empty value leaves "Subject:".
        out += field.substr(0, colon + 1) + (value.empty() ? "" : " ") + value + "\r\n";
    }
    // Two empty lines between the header and the body, as the text form always had.
    out += "\r\n\r\n";
    AppendLines(rec.Body, out);
    return out;
}

bool WantsMessageFile(const std::string& fileName) {
    // "note.EML" and ".eml" qualify; a name shorter than four bytes never does.
    return fileName.size() >= 4 && LowerCase(fileName.substr(fileName.size() - 4)) == ".eml";
}
