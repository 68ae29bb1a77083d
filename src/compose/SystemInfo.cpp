/*
 * Builds the system information lines a composition can append: the distribution name from
 * os-release, the kernel from uname, the program's folders from the given locations, and the
 * processor count, memory and uptime from sysinfo. Each helper yields an empty string or zero when
 * its source cannot be read, so the list of lines is still built.
 */
#include "compose/SystemInfo.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <thread>

namespace {

// PRETTY_NAME of os-release, without its quotes; empty when unknown.
std::string Distribution() {
    // Looks in /etc first, then /usr/lib; the first PRETTY_NAME line found wins, and a file that
    // cannot be opened simply gives no lines.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
            // 12 is the length of "PRETTY_NAME=". The first and last characters are dropped when
            // the value starts with a quote, so PRETTY_NAME="Example OS" gives Example OS.
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return std::string();
}

std::string Kernel() {
    utsname u{};
    if (uname(&u) != 0) return std::string();
    // For example "Linux 6.1.0 (x86_64)".
    return std::string(u.sysname) + " " + u.release + " (" + u.machine + ")";
}

std::string Fixed2(double value, const char* suffix) {
    char buffer[64];
    // Output longer than 63 characters is cut off by snprintf.
    std::snprintf(buffer, sizeof buffer, "%.2f%s", value, suffix);
    return buffer;
}

}  // namespace

TLineList SystemInfoLines(const DataLocations& loc) {
    struct sysinfo si {};
    const bool haveInfo = sysinfo(&si) == 0;
    // mem_unit is the size in bytes of the units totalram and freeram count; for example, totalram
    // 2097152 with unit 4096 gives 8589934592 bytes, shown as "8192.00 MB".
    const double unit = haveInfo ? static_cast<double>(si.mem_unit) : 0;
    const double mib = 1024.0 * 1024.0;
    return {
        "",
        "Distribution: " + Distribution(),
        "Kernel: " + Kernel(),
        "",
        "PostRider folder locations:",
        "App folder:\t" + loc.AppDir,
        "Mail:      \t" + loc.MailDir,
        "Contacts:\t" + loc.ContactsDir,
        "Signatures:\t" + loc.SignaturesDir,
        "Attachments:\t" + loc.AttachmentsDir,
        "",
        "Number of processors: " + std::to_string(std::thread::hardware_concurrency()),
        "Memory: " + Fixed2(haveInfo ? static_cast<double>(si.totalram) * unit / mib : 0, " MB") +
            " (free: " +
            Fixed2(haveInfo ? static_cast<double>(si.freeram) * unit / mib : 0, " MB") + ")",
        "Computer uptime: " +
            Fixed2(haveInfo ? static_cast<double>(si.uptime) / 3600.0 : 0, " hours."),
        "",
    };
}
