// Push for IMAP accounts against a real Dovecot: new mail is noted within a second of its
// delivery, nothing is kept open offline, a dead server holds nothing up.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "personal/cAccounts.h"
#include "runs/ImapWatch.h"
#include "runs/RunsTestSupport.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/FixtureSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes the account into a temporary settings home and reads it back the way the application
// reads accounts, while that home is still in scope.
cAccount AccountOf(const TestAccount& t) {
    RunsHome home;
    home.AddAccount(t);
    return ReadAccount(IniFile(Locations().AccountsFile), t.name);
}

// Waits up to `ms` for `done`; how long it took, or -1.
template <typename F>
long long WaitFor(F done, int ms) {
    const auto start = Clock::now();
    // Polls every 10 ms, so the time returned is only as precise as that step: done first true on
    // the third poll gives about 20 ms.
    while (Clock::now() - start < std::chrono::milliseconds(ms)) {
        if (done())
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                .count();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

}  // namespace

TEST(ImapWatch, NewMailIsNotedWithinASecondAndNothingIsWatchedOffline) {
    DovecotFixture server;
    TImapWatch watch(AccountOf(ImapAccount("Push", server)));
    // Up to 10 s for the login and watch to be set up; the server log is printed if it never
    // happens.
    ASSERT_GE(WaitFor([&] { return watch.Watching(); }, 10000), 0) << server.Log();
    EXPECT_FALSE(watch.TakeNewMail());

    server.AddMessage(TextMessage("pushed"));
    const long long ms = WaitFor([&] { return watch.TakeNewMail(); }, 5000);
    EXPECT_GE(ms, 0);
    // Delivery must be noticed in under one second; the measured time is kept as a test property.
    EXPECT_LT(ms, 1000);
    RecordProperty("idle_notice_ms", static_cast<int>(ms));

    // Once offline the watch must stop, and mail delivered during the following 300 ms must not be
    // reported.
    watch.SetOnline(false);
    EXPECT_GE(WaitFor([&] { return !watch.Watching(); }, 2000), 0);
    server.AddMessage(TextMessage("offline"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(watch.TakeNewMail());
    watch.SetOnline(true);
    EXPECT_GE(WaitFor([&] { return watch.Watching(); }, 10000), 0);
}

TEST(ImapWatch, ADeadServerHoldsNothingUpAndOnlyCheckedImapAccountsAreWatched) {
    DovecotFixture server;
    TestAccount dead = ImapAccount("Dead", server);
    // The port is set to a free local one where nothing listens, so every connection attempt is
    // refused.
    dead.pop3Port = fixture::FreeLocalPort();
    const auto start = Clock::now();
    {
        // The block, including the destructor, must finish within 2 s even though the watch keeps
        // failing to connect.
        TImapWatch watch(AccountOf(dead), {60000, 50, 200});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few refusals
        EXPECT_FALSE(watch.Watching());
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));

    RunsHome home;
    TestAccount skipped = ImapAccount("Skipped", server);
    skipped.doNotCheckMail = true;
    for (const TestAccount& a : {PopAccount("Pop", server), ImapAccount("Imap", server), skipped})
        home.AddAccount(a);
    TImapWatchers watchers;
    watchers.Refresh(Locations().AccountsFile);
    // Of the three accounts only the checked IMAP one gets a watcher; the POP account and the one
    // marked doNotCheckMail get none.
    EXPECT_EQ(watchers.Count(), 1u);
    ASSERT_GE(WaitFor([&] { return watchers.WatchingCount() == 1; }, 10000), 0);
    server.AddMessage(TextMessage("news"));
    std::vector<std::string> news;
    EXPECT_GE(WaitFor(
                  [&] {
                      for (const std::string& a : watchers.TakeNewMail()) news.push_back(a);
                      return !news.empty();
                  },
                  10000),
              0);
    // TakeNewMail reports account names, and only the watched account may appear.
    EXPECT_EQ(news, std::vector<std::string>{"Imap"});
}
