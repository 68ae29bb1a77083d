// Mailboxes of real files for the index tests, and the search run with and without the
// index: what the finder found as "mailbox/key", in the order found.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "find/MessageFinder.h"
#include "mime/TZavMsg.h"
#include "store/MessageConversion.h"
#include "store/TDataMain.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

// Counts the mailboxes an index answered for.
class CountingIndex : public IFindIndex {
  public:
    // Wraps another index and passes every lookup through unchanged; the caller keeps the inner
    // index alive for as long as this wrapper is used.
    explicit CountingIndex(IFindIndex& inner) : inner_(inner) {}
    std::optional<TIndexAnswer> Lookup(const TFindCriteria& criteria,
                                       const std::string& path) override {
        // Only lookups that gave an answer are counted; a lookup that gives nothing leaves that
        // mailbox to the scan.
        auto answer = inner_.Lookup(criteria, path);
        if (answer) ++answered;
        return answer;
    }
    // Atomic so the finder may raise the count while the test reads or resets it.
    std::atomic<int> answered{0};

  private:
    IFindIndex& inner_;
};

class IndexFixture : public ::testing::Test {
  protected:
    // Each mailbox is a .prm file inside the temporary directory, so tests never share one.
    std::string Box(const std::string& name) const { return dir.file(name + ".prm"); }

    // Adds every message with a deferred commit and commits once at the end. A failed assertion
    // returns from this helper only, leaving the mailbox partly filled for the caller.
    void StoreRaw(const std::string& path, const std::vector<std::string>& raws) {
        TQDBRef box;
        ASSERT_TRUE(data.OpenMailbox(path, "test", box));
        for (const std::string& raw : raws) {
            TZavMsg msg;
            msg.ParseRaw(raw);
            ASSERT_TRUE(data.AddMessage(*box, ConvertMessage(std::move(msg), "acct").Record, "",
                                        nullptr, TCommit::Later));
        }
        data.CommitMailbox(*box);
        data.CloseMailbox(box);
    }
    void StoreRecord(const std::string& path, const cPR3Message& rec) {
        TQDBRef box;
        ASSERT_TRUE(data.OpenMailbox(path, "test", box));
        // One record, added with AddMessage's default commit.
        ASSERT_TRUE(data.AddMessage(*box, rec, ""));
        data.CloseMailbox(box);
    }

    std::vector<std::string> Find(const TFindCriteria& criteria,
                                  const std::vector<std::string>& paths,
                                  IFindIndex* index = nullptr) {
        std::vector<TFindMailbox> boxes;
        // Display name and path are both the path. Results name a mailbox by its position in this
        // list, not by name.
        for (const std::string& path : paths) boxes.push_back({path, path, 6});
        TMessageFinder finder;
        // Not owned: the test's index outlives the search.
        if (index) finder.SetIndex(std::shared_ptr<IFindIndex>(index, [](IFindIndex*) {}));
        finder.Start(criteria, boxes);
        std::vector<std::string> out;
        // Polls until the finder reports it has finished. Each found message becomes
        // "position/key", and each reported error becomes a test failure.
        for (;;) {
            TFindProgress progress = finder.Take();
            for (const TFoundMessage& f : progress.Found) {
                out.push_back(std::to_string(f.Mailbox) + "/" + f.Key);
            }
            for (const std::string& e : progress.Errors) ADD_FAILURE() << e;
            if (progress.Finished) break;
            // A short pause between polls so the loop does not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Waits for the finder to end before returning, so no search is still running when the
        // index or the mailboxes are destroyed.
        finder.Wait();
        return out;
    }

    TempDir dir;
    CollectingErrorSink sink;
    TDataMain data;
};
