// Sets up mpop to fetch from a test Dovecot, for benchmarks that compare our POP3 side with it.
#pragma once

#include <sys/stat.h>

#include <string>

#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/FixtureSupport.h"

namespace bench {

// Writes an mpop configuration (account "bench") that keeps mail on `server` (or, without
// `keep`, deletes what it fetched) and delivers into the maildir `dir`/out, which it
// creates; returns the configuration's path.
inline std::string WriteMpopConfig(const DovecotFixture& server, const std::string& dir,
                                   bool keep = true) {
    const std::string conf = dir + "/mpoprc";
    fixture::WriteFile(conf, "account bench\nhost 127.0.0.1\nport " +
                                 std::to_string(server.Pop3Port()) + "\ntls off\nauth user\nuser " +
                                 server.User() + "\npassword " + server.Password() + "\nkeep " +
                                 (keep ? "on" : "off") + "\nonly_new off\nuidls_file " + dir +
                                 "/uidls\ndelivery maildir " + dir + "/out\n");
    ::chmod(conf.c_str(), 0600);
    for (const char* sub : {"/out", "/out/new", "/out/cur", "/out/tmp"})
        ::mkdir((dir + sub).c_str(), 0700);
    return conf;
}

}  // namespace bench
