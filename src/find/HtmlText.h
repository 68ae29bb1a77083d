// The text a reader sees of an HTML body, for searching: tags, comments and the contents
// of <script> and <style> are dropped, character references are decoded. A tag that
// breaks the flow of text (<br>, <p>, <div>, a table cell ...) becomes one blank, so words
// on either side of it stay apart; inline tags (<b>, <span> ...) vanish, so "wo<b>rd</b>"
// reads "word". Malformed markup is read as far as it goes; nothing is rejected.
#pragma once

#include <string>
#include <string_view>

// Appends the text of `html` to `out`.
void AppendHtmlText(std::string_view html, std::string& out);
