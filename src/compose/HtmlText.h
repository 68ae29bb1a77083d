// The readable text of an HTML body, for quoting it in a reply or forward.
#pragma once

#include "store/cPR3Message.h"

// The text a reader sees: markup, comments, and the content of head, script and style
// dropped; runs of white space collapsed; paragraphs, headings, divisions, table rows and
// block quotes on lines of their own with one empty line between paragraphs; <br> a line
// break; each list item a line starting with "- "; character references decoded to UTF-8.
// No leading, trailing or doubled empty lines.
TLineList HtmlToReadableLines(const TLineList& html);
