// The case fold of finding and of sorting the message list: full Unicode
// case folding (the data of the ICU library), so that "ÉTÉ" and "été", "STRASSE" and
// "straße", "ΣΟΦΙΑ" and "σοφία" fold to the same text. Folding is context-free, so a
// folded text can be searched for a folded needle piece by piece, and folded texts sort
// by their bytes in the order of their code points.
#pragma once

#include <string>
#include <string_view>

class TCaseFolder {
  public:
    TCaseFolder();
    ~TCaseFolder();
    TCaseFolder(const TCaseFolder&) = delete;
    TCaseFolder& operator=(const TCaseFolder&) = delete;

    // Appends the folded form of the UTF-8 `text` to `out`. ASCII letters are folded
    // without the library; a run of bytes it cannot fold (not UTF-8) is appended as it is.
    void Append(std::string_view text, std::string& out);
    std::string Fold(std::string_view text);

  private:
    void AppendUnicode(std::string_view run, std::string& out);

    struct UCaseMap* map_ = nullptr;
};

// `text` folded by a folder of the calling thread.
std::string FoldCase(std::string_view text);
