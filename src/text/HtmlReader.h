// The one reading of HTML markup: text runs, character references and tags, handed to
// a sink in order. Comments are dropped, and so is the content of <script> and <style>
// (and of <head> when asked). Malformed markup is read as far as it goes; nothing is
// rejected: a "<" that opens no tag and an "&" that starts no known reference are text.
#pragma once

#include <string_view>

class IHtmlSink {
  public:
    virtual ~IHtmlSink() = default;
    // Text as written between markup (white space as it is).
    virtual void Text(std::string_view run) = 0;
    // A character reference, decoded to UTF-8 (a no-break space is "\xC2\xA0").
    virtual void Reference(std::string_view text) = 0;
    // A tag: its name in lower case, and whether it closes ("</p>").
    virtual void Tag(std::string_view name, bool closing) = 0;
};

struct THtmlReadOptions {
    bool DropHead = false;  // the content of <head> is dropped too
};

void ReadHtml(std::string_view html, const THtmlReadOptions& options, IHtmlSink& sink);
