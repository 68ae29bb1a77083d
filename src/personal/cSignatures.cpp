/*
 * Manages named signatures. sections_ keeps one section per signature in the signatures file, plus
 * the default name in the options file under "Signatures"/"DefaultSig". Each section's FileName
 * key points to a text file in the signatures folder. Loading reads that file as lines, and saving
 * writes the lines with CR LF endings, choosing a new unique file name when none is given. The
 * public changes run inside ReportFailures with an action text, and Add and Edit combine the name
 * check, the text file and the choice of default.
 */
#include "personal/cSignatures.h"

#include <filesystem>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "personal/ReportFailures.h"
#include "personal/SectionNames.h"
#include "store/cPR3Message.h"

namespace fs = std::filesystem;

namespace {

const char kSignatureExists[] = "A signature with this name already exists!";

}  // namespace

cSignatures::cSignatures(std::string signaturesFile, std::string signaturesDir,
                         std::string optionsFile)
    : sections_(std::move(signaturesFile), {std::move(optionsFile), "Signatures", "DefaultSig"}),
      signaturesDir_(std::move(signaturesDir)) {}

std::vector<std::string> cSignatures::Names() const { return sections_.Names(); }

std::string cSignatures::GetSignatureFile(const std::string& name) const {
    std::string file = IniFile(sections_.FileName()).ReadString(name, "FileName", "");
    // A section without the key gives the folder path itself, which is not a regular file, so
    // LoadSignature returns false for it.
    return (fs::path(signaturesDir_) / file).string();
}

bool cSignatures::LoadSignature(const std::string& name, std::vector<std::string>& lines) const {
    lines.clear();
    try {
        std::string path = GetSignatureFile(name);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) return false;
        // An EFileError raised while building the path or reading the file is reported below with
        // the signature's name and gives false.
        lines = pr3m_SplitLines(ReadWholeFile(path));
        return true;
    } catch (const EFileError& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while loading the signature " +
                    QuoteFailure(name));
        return false;
    }
}

void cSignatures::SaveSignature(const std::string& name, const std::vector<std::string>& lines,
                                const std::string& path) {
    std::string target = path;
    try {
        if (target.empty()) {
            ForceDirectories(signaturesDir_);
            // An empty path means a new signature, and its file gets a fresh name in the folder,
            // which is created first.
            target = MakeUniqueFileName(signaturesDir_, "Signature", "sig");
        }
        std::string text;
        // Every line ends in CR LF, the last one too, and an empty list writes an empty file.
        for (const auto& line : lines) text += line + "\r\n";
        WriteFileAtomically(target, text);
    } catch (const EFileError& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while saving a signature to " +
                    fs::path(target).filename().string());
    }
    ReportFailures("saving the signatures file", [&] {
        IniFile ini(sections_.FileName());
        ini.WriteString(name, "Filename", fs::path(target).filename().string());
        ini.UpdateFile();
        return true;
    });
}

std::string cSignatures::GetDefaultSignature() const { return sections_.DefaultName().Get(); }

void cSignatures::SetDefaultSignature(const std::string& name) {
    sections_.DefaultName().Set(name);
}

bool cSignatures::CheckSignatureName(const std::string& name, size_t self) const {
    return ReportFailures("reading the signatures file",
                          [&] { return CheckNewName(name, Names(), kSignatureExists, self); });
}

bool cSignatures::AddSignature(const std::string& name, const std::vector<std::string>& lines) {
    return ReportFailures("adding a signature", [&] {
        std::vector<std::string> names = Names();
        // names is read before the new signature is saved, so an empty names below means this is
        // the first signature.
        if (!CheckNewName(name, names, kSignatureExists)) return false;
        const std::string trimmed = TrimName(name);
        SaveSignature(trimmed, lines, "");
        // The new signature becomes the default when none is set or when it is the only one.
        if (GetDefaultSignature().empty() || names.empty()) SetDefaultSignature(trimmed);
        return true;
    });
}

bool cSignatures::EditSignature(size_t index, const std::string& newName,
                                const std::vector<std::string>& lines) {
    return ReportFailures("changing a signature", [&] {
        std::vector<std::string> names = Names();
        if (index >= names.size()) return false;
        // The rename runs first, so the save below looks up the file under the trimmed new name;
        // an unchanged name skips the rename.
        if (newName != names[index] && !RenameSignature(index, newName)) return false;
        const std::string trimmed = TrimName(newName);
        SaveSignature(trimmed, lines, GetSignatureFile(trimmed));
        return true;
    });
}

bool cSignatures::RenameSignature(size_t index, const std::string& newName) {
    return ReportFailures("renaming a signature",
                          [&] { return sections_.Rename(index, newName, kSignatureExists); });
}

bool cSignatures::DeleteSignature(const std::string& name) {
    return ReportFailures("deleting a signature", [&] {
        std::error_code ec;
        const std::string path = GetSignatureFile(name);
        // The text file is removed only when it is a regular file, and a failed remove is absorbed
        // by ec before the section is erased.
        if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
        sections_.Erase(name, true);
        return true;
    });
}
