/*
 * Turns HTML into text in two ways, both as sinks of ReadHtml, which calls Text, Reference and Tag
 * in document order. TSearchText appends everything to one caller-owned string and turns block
 * tags into single blanks. TReadableLines collapses white space, builds the current line in line_
 * and pushes finished lines to lines_, using pendingSpace_ and brEnded_ to decide blanks and empty
 * lines. Finish must be called once, after ReadHtml, to flush the last line and drop trailing
 * empty lines.
 */
#include "text/HtmlText.h"

#include <algorithm>
#include <initializer_list>

#include "text/HtmlReader.h"

namespace {

// The UTF-8 bytes of U+00A0. Decoded references are compared with it, and both sinks write a plain
// blank in its place.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// --- the text a search reads ---

class TSearchText : public IHtmlSink {
  public:
    explicit TSearchText(std::string& out) : out_(out) {}
    void Text(std::string_view run) override { out_.append(run); }
    void Reference(std::string_view text) override {
        if (text == kNoBreakSpace) {
            out_.push_back(' ');
        } else {
            out_.append(text);
        }
    }
    // The closing flag is ignored, so "a</p>b" and "a<p>b" both read "a b". A tag that is not
    // listed adds nothing, so "wo<b>rd</b>" stays "word".
    void Tag(std::string_view name, bool) override {
        if (OneOf(name, {"br", "p",  "div", "tr", "td", "th", "li", "ul",         "ol",  "table",
                         "h1", "h2", "h3",  "h4", "h5", "h6", "hr", "blockquote", "pre", "title"}))
            out_.push_back(' ');
    }

  private:
    std::string& out_;
};

// --- the text a reader sees ---

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The readable text in lines; an empty line separates paragraphs.
class TReadableLines : public IHtmlSink {
  public:
    // pendingSpace_ is set only when the line already has text, so leading blanks vanish. The
    // blank is written just before the next visible character, and only when the line does not
    // already end in one. "  a \n\t b " gives "a b", and the trailing blank waits for text that
    // never comes.
    void Text(std::string_view run) override {
        for (char c : run) {
            if (IsSpace(c)) {
                pendingSpace_ = !line_.empty();
            } else {
                if (pendingSpace_ && line_.back() != ' ') line_ += ' ';
                pendingSpace_ = false;
                line_ += c;
            }
        }
    }
    void Reference(std::string_view text) override {
        if (text == kNoBreakSpace) {  // a no-break space is a blank that is kept
            line_ += ' ';
            pendingSpace_ = false;
            return;
        }
        Text(text);
    }
    // An opening "li" is caught before the lists below, while a closing "li" falls through to the
    // second list and only ends the line. A closing cell adds a pending blank, so "a</td><td>b"
    // reads "a b".
    void Tag(std::string_view name, bool closing) override {
        if (name == "br") {
            LineBreak();
        } else if (name == "li" && !closing) {
            Break(false);
            line_ = "- ";
        } else if (OneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "ul", "ol",
                                "table", "pre", "hr"})) {
            Break(true);
        } else if (OneOf(name, {"div", "tr", "li", "dt", "dd", "title"})) {
            Break(false);
        } else if (OneOf(name, {"td", "th"}) && closing) {
            Text(" ");
        }
    }
    // Moves lines_ out, so the sink is spent after one call.
    std::vector<std::string> Finish() {
        EndLine();
        while (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
        return std::move(lines_);
    }

  private:
    // Ends the line; `blank` asks for one empty line after it (a paragraph).
    void Break(bool blank) {
        EndLine();
        // A block end starts a new run of <br>s, so a <br> right after a paragraph does not count
        // as the second in a row.
        brEnded_ = false;
        // The empty line is added only after a line with text. This keeps empty lines from leading
        // the result or doubling up.
        if (blank && !lines_.empty() && !lines_.back().empty()) lines_.emplace_back();
    }
    // A <br>: ends the line; a second one in a row leaves an empty line.
    void LineBreak() {
        // Traced for "a<br><br><br>b": the first <br> pushes "a" and sets brEnded_; the second
        // finds line_ empty and pushes one ""; the third finds that "" last and adds nothing. The
        // result is "a", "", "b".
        if (line_.empty() && brEnded_ && !lines_.empty() && !lines_.back().empty()) {
            lines_.emplace_back();
        }
        brEnded_ = !line_.empty() || brEnded_;
        EndLine();
    }
    void EndLine() {
        while (!line_.empty() && line_.back() == ' ') line_.pop_back();
        // "-" is what is left of an empty list item after trimming.
        if (line_ == "-") line_.clear();
        if (!line_.empty()) lines_.push_back(line_);
        line_.clear();
        pendingSpace_ = false;
    }

    std::vector<std::string> lines_;
    std::string line_;
    bool pendingSpace_ = false;
    bool brEnded_ = false;  // the last line was ended by a <br>
};

}  // namespace

// Reserves the markup's length up front for the appended text.
void AppendHtmlText(std::string_view html, std::string& out) {
    out.reserve(out.size() + html.size());
    TSearchText sink(out);
    ReadHtml(html, {}, sink);
}

std::vector<std::string> HtmlToReadableLines(const std::vector<std::string>& html) {
    std::string source;
    // A '\n' after each line keeps words on adjacent lines apart. Because the reader sees one
    // string, a tag split across lines is still read as one tag.
    for (const std::string& line : html) source.append(line).push_back('\n');
    TReadableLines sink;
    THtmlReadOptions options;
    // Keeps the title and other head content out of the quoted text.
    options.DropHead = true;
    ReadHtml(source, options, sink);
    return sink.Finish();
}
