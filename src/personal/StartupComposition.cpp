/*
 * Builds a new-message request from the startup request, converting each text to UTF-8 and cutting
 * the body into lines at CRLF.
 */
#include "personal/StartupComposition.h"

#include "mime/Charset.h"

cCompositionRequest CompositionFromStartup(const StartupRequest& request) {
    cCompositionRequest c;
    c.Kind = CompositionKind::New;
    c.To = EnsureUtf8(request.CmdMailTo);
    c.CC = EnsureUtf8(request.CmdCC);
    c.BCC = EnsureUtf8(request.CmdBCC);
    c.Subject = EnsureUtf8(request.CmdSubject);
    c.AttachmentFile = request.CmdAttachedFile;
    const std::string body = EnsureUtf8(request.CmdBody);
    // "a\r\n\r\nb" gives "a", "" and "b". A trailing CRLF adds no empty line, an empty body gives
    // no lines, and a lone LF stays inside its line.
    for (size_t from = 0; from < body.size();) {
        size_t end = body.find("\r\n", from);
        if (end == std::string::npos) end = body.size();
        c.BodyLines.push_back(body.substr(from, end - from));
        from = end + 2;
    }
    return c;
}
