// The work GMime 3 does in the parse comparisons: Subject and the address fields read
// and decoded, every part decoded, text converted to UTF-8.
#pragma once

#include <gmime/gmime.h>

#include <cstring>

namespace bench {

inline void DecodeGMimePart(GMimeObject*, GMimeObject* part, gpointer user) {
    auto* touched = static_cast<size_t*>(user);
    if (GMIME_IS_TEXT_PART(part)) {
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));  // decoded, UTF-8
        if (text) *touched += std::strlen(text);
        g_free(text);
    } else if (GMIME_IS_PART(part)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
        if (!content) return;
        GMimeStream* sink = g_mime_stream_mem_new();
        g_mime_data_wrapper_write_to_stream(content, sink);
        *touched += static_cast<size_t>(g_mime_stream_length(sink));
        g_object_unref(sink);
    }
}

inline size_t AddressBytes(InternetAddressList* list) {
    if (!list) return 0;
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    const size_t n = text ? std::strlen(text) : 0;
    g_free(text);
    return n;
}

// The decoded bytes of a parsed message: its Subject, From, To and CC, its parts.
inline size_t DecodeGMimeMessage(GMimeMessage* message) {
    const char* subject = g_mime_message_get_subject(message);
    size_t touched =
        (subject ? std::strlen(subject) : 0) + AddressBytes(g_mime_message_get_from(message)) +
        AddressBytes(g_mime_message_get_to(message)) + AddressBytes(g_mime_message_get_cc(message));
    g_mime_message_foreach(message, DecodeGMimePart, &touched);
    return touched;
}

}  // namespace bench
