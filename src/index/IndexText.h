// The texts of a message that a search index holds: the subject, the whole sender text
// and the body as find reads it (lines joined by CR LF, an HTML body as the text a reader
// sees), each case-folded as find folds them. A message whose texts are not sound UTF-8
// (or hold a zero byte) is marked unsure: the index then names it as a candidate for
// every search and the message itself decides.
#pragma once

#include <cstdint>
#include <string>

#include "find/CaseFold.h"
#include "store/cPR3Message.h"

struct TIndexText {
    std::string Subject;
    std::string Author;
    std::string Body;
    bool Sure = true;
    // A digest of the three texts, to tell a changed text from a changed read mark.
    uint64_t Digest = 0;
};

// Keeps its buffers between messages; one per thread.
class TIndexTextMaker {
  public:
    void Make(const cPR3Message& rec, TIndexText& out);

  private:
    TCaseFolder folder_;
    std::string joined_;
    std::string plain_;
};

// Whether `text` is sound UTF-8 without a zero byte.
bool IsCleanUtf8(std::string_view text);
// The number of characters of sound UTF-8 `text`.
size_t Utf8Length(std::string_view text);
