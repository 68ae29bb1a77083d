// Values outgoing messages need to be unique: Message-Id, boundary, temporary names.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>

#include "app/AtomicFile.h"
#include "mime/HeaderUtils.h"
#include "mime/InternetDate.h"

namespace {

// Letters from the system's random source: two values made in the same millisecond
// (or by two processes) must not collide the way a clock-seeded generator does.
std::string RandomLetters(int count, int range) {
    static std::mutex mutex;
    static std::random_device device;
    std::lock_guard<std::mutex> lock(mutex);
    std::uniform_int_distribution<int> pick(0, range - 1);
    std::string out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('a' + pick(device)));
    return out;
}

}  // namespace

std::string GenerateMessageId(std::string_view host) {
    const TDateParts now = DecodeDateTime(Now());
    return "<ZAV." + PadNumber(now.year, 4) + "." + PadNumber(now.month, 2) + "." +
           PadNumber(now.day, 2) + "." + RandomLetters(8, 20) + "@" + std::string(host) + ">";
}

std::string GenerateBoundary() { return "--_ZAV_bound_" + RandomLetters(12, 25); }

std::string MakeTempFileName() {
    const char* base = std::getenv("TMPDIR");
    std::string path = std::string(base && *base ? base : "/tmp") + "/zavXXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) throw EFileError("cannot create a temporary file in " + path);
    ::close(fd);
    ::unlink(path.c_str());
    return path;
}
