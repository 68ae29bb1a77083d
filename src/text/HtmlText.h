// Two readings of an HTML body as text, over the one reader of markup (HtmlReader.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text a search reads: tags, comments and the contents of <script> and <style> are
// dropped, character references are decoded (a no-break space to a blank). A tag that
// breaks the flow of text (<br>, <p>, <div>, a table cell ...) becomes one blank, so words
// on either side of it stay apart; inline tags (<b>, <span> ...) vanish, so "wo<b>rd</b>"
// reads "word". White space stays as written. Appends to `out`.
void AppendHtmlText(std::string_view html, std::string& out);

// The text a reader sees, for quoting it in a reply or forward: markup, comments, and
// the content of head, script and style dropped; runs of white space collapsed;
// paragraphs, headings, divisions, table rows and block quotes on lines of their own
// with one empty line between paragraphs; <br> a line break; each list item a line
// starting with "- "; character references decoded to UTF-8 (a no-break space is a blank
// that is kept). No leading, trailing or doubled empty lines.
std::vector<std::string> HtmlToReadableLines(const std::vector<std::string>& html);
