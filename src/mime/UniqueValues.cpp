// Values outgoing messages need to be unique: Message-Id and boundary.
#include <ctime>
#include <mutex>
#include <random>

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
