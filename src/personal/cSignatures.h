// Signatures: named blocks of text lines. The signatures file lists them (one section
// per signature, its key "Filename" naming the text file in the signatures folder); the
// options file names the default one ("Signatures"/"DefaultSig").
#pragma once

#include <string>
#include <vector>

#include "personal/NamedSections.h"

// Nothing is held in memory: every call reads or writes the files. The operations that
// return bool, and SaveSignature, report refusals and failures through ReportError; the
// others throw EFileError for a file that exists but cannot be read or saved (a missing
// file reads as empty). Main thread only.
class cSignatures {
  public:
    cSignatures(std::string signaturesFile, std::string signaturesDir, std::string optionsFile);

    // Signature names in file order.
    std::vector<std::string> Names() const;
    // The signatures folder joined with the signature's "Filename" (the folder alone when
    // the key is missing).
    std::string GetSignatureFile(const std::string& name) const;
    // The signature's lines; false (and no lines) when its file does not exist or cannot
    // be read (a read failure is reported).
    bool LoadSignature(const std::string& name, std::vector<std::string>& lines) const;
    // Writes `lines`, each ended by CR LF, to `path` (atomically), or to a new unique file
    // "Signature<N>.sig" in the signatures folder when `path` is empty; then records the
    // file name in the signature's section, even when the write failed (reported).
    void SaveSignature(const std::string& name, const std::vector<std::string>& lines,
                       const std::string& path);
    std::string GetDefaultSignature() const;
    void SetDefaultSignature(const std::string& name);

    // Whether `name` can name a new signature (`self` npos) or the signature at `self`
    // (file order): not empty, usable as a section name and not another signature's name
    // in any letter case. A refusal or a failure to read the file is reported.
    bool CheckSignatureName(const std::string& name, size_t self = std::string::npos) const;
    // A new signature; a name in use or unusable is refused. It becomes the default when
    // there was no default or no signature before.
    bool AddSignature(const std::string& name, const std::vector<std::string>& lines);
    // Changes the signature at `index` (file order): renames it when `newName` differs
    // (the default follows the name) and rewrites its text into the same file.
    bool EditSignature(size_t index, const std::string& newName,
                       const std::vector<std::string>& lines);
    // Renames the signature at `index`, keeping its file; the default follows the name.
    // An empty or unusable name, or one another signature has, is refused.
    bool RenameSignature(size_t index, const std::string& newName);
    // Deletes the signature's file and section; deleting the default leaves none.
    bool DeleteSignature(const std::string& name);

  private:
    cNamedSections sections_;
    std::string signaturesDir_;
};
