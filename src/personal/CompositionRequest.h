// What a composition window opens with. The contact and template routines produce one as
// plain data; the composition window consumes it and applies its usual defaults (default
// account, signature choice, default To and BCC) where a text is empty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/cPR3Message.h"

enum class CompositionKind { New, Reply, Forward };

struct cCompositionRequest {
    CompositionKind Kind = CompositionKind::New;
    bool ForceQuote = false;  // quote the source message even when quoting replies is off
    std::string To;
    std::string Account;    // account name to select
    std::string Signature;  // signature name to insert
    std::string AttachmentFile;
    std::string Subject;
    std::string CC;
    std::string BCC;
    // One of "RichEdit", "edtSubject", "edtTo", "edtCC", "edtBCC"; empty: the window's choice.
    std::string FocusControl;
    std::vector<std::string> BodyLines;  // lines that start the body (a template's text file)
    // The message a Reply or Forward answers, read in full; none: nothing is quoted.
    std::optional<cPR3Message> Source;
};
