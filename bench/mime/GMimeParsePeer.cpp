// The peer of `postrider-cli parse` for whole-process timing: GMime 3 reads each file
// named on the command line and does the same work (GMimeWork.h), then prints one line
// per message.
//
//   gmime_parse_peer FILE...     (Release build)
#include <cstdio>

#include "GMimeWork.h"

namespace {

bool ParseFile(const char* path) {
    GMimeStream* stream = g_mime_stream_file_open(path, "r", nullptr);
    if (!stream) return false;
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message) {
        std::printf("%s: %zu decoded bytes\n", path, bench::DecodeGMimeMessage(message));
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
