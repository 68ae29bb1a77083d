// The peer of `postrider-cli parse` for whole-process timing: GMime 3 reads each file
// named on the command line and does the same work (headers decoded, every part decoded,
// text converted to UTF-8), then prints one summary line per message.
//
//   gmime_parse_peer FILE...     (Release build)
#include <gmime/gmime.h>

#include <cstdio>
#include <cstring>

namespace {

struct Summary {
    size_t textBytes = 0;
    size_t parts = 0;
    size_t attachmentBytes = 0;
};

void DecodePart(GMimeObject*, GMimeObject* part, gpointer user) {
    auto* summary = static_cast<Summary*>(user);
    ++summary->parts;
    if (GMIME_IS_TEXT_PART(part)) {
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));  // decoded, UTF-8
        if (text) summary->textBytes += std::strlen(text);
        g_free(text);
    } else if (GMIME_IS_PART(part)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
        if (!content) return;
        GMimeStream* sink = g_mime_stream_mem_new();
        g_mime_data_wrapper_write_to_stream(content, sink);
        summary->attachmentBytes += static_cast<size_t>(g_mime_stream_length(sink));
        g_object_unref(sink);
    }
}

size_t AddressBytes(InternetAddressList* list) {
    if (!list) return 0;
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    const size_t n = text ? std::strlen(text) : 0;
    g_free(text);
    return n;
}

bool ParseFile(const char* path) {
    GMimeStream* stream = g_mime_stream_file_open(path, "r", nullptr);
    if (!stream) return false;
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message) {
        Summary summary;
        const char* subject = g_mime_message_get_subject(message);
        const size_t headerBytes = (subject ? std::strlen(subject) : 0) +
                                   AddressBytes(g_mime_message_get_from(message)) +
                                   AddressBytes(g_mime_message_get_to(message)) +
                                   AddressBytes(g_mime_message_get_cc(message));
        g_mime_message_foreach(message, DecodePart, &summary);
        std::printf("%s\n  headers %zu, parts %zu, text %zu, attachments %zu bytes\n", path,
                    headerBytes, summary.parts, summary.textBytes, summary.attachmentBytes);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return message != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    g_mime_init();
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (!ParseFile(argv[i])) status = 1;
    }
    g_mime_shutdown();
    return status;
}
