// The senders allowed to load remote content, kept in the settings folder, and what a
// request of a shown message is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "personal/RemoteContent.h"

namespace fs = std::filesystem;

TEST(RemoteContent, AnAllowedSenderIsKeptWithoutRegardToCaseAndAllowAllOpensEveryone) {
    const fs::path dir = fs::path(testing::TempDir()) / "remote-content";
    // Clearing the folder first means the list starts empty even if an earlier run left a file
    // behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / kRemoteContentFileName).string();

    TRemoteContentList list(path);
    EXPECT_FALSE(list.Allows("news@shop.example"));
    // The sender is accepted in mixed case. A sender containing '=', the file's key separator, is
    // refused, and so is an empty one.
    EXPECT_TRUE(list.Allow("News@Shop.Example"));
    EXPECT_FALSE(list.Allow("a=b@x.example"));
    EXPECT_FALSE(list.Allow(""));

    // A second list built on the same path sees what the first wrote. It matches in any case but
    // knows no other sender.
    TRemoteContentList reread(path);
    EXPECT_TRUE(reread.Allows("news@shop.example"));
    EXPECT_TRUE(reread.Allows("NEWS@SHOP.EXAMPLE"));
    EXPECT_FALSE(reread.Allows("other@shop.example"));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The file has one [Senders] section with CRLF endings, and each sender is stored in lower
    // case with the value 1.
    EXPECT_EQ(text.str(), "[Senders]\r\nnews@shop.example=1\r\n");

    // SetAllowAll is written to the file, so a fresh list on the path allows a sender that was
    // never added.
    reread.SetAllowAll(true);
    EXPECT_TRUE(TRemoteContentList(path).Allows("anyone@else.example"));
}

TEST(RemoteContent, OnlyTheMessagesOwnPartsLoadAndOnlyTheWebIsRemote) {
    const struct {
        const char* scheme;
        TBodyRequest kind;
    } cases[] = {
        {kMessageScheme, TBodyRequest::Own},
        {"cid", TBodyRequest::Own},
        {"CID", TBodyRequest::Own},
        {"data", TBodyRequest::Own},
        {"https", TBodyRequest::Remote},
        {"http", TBodyRequest::Remote},
        {"file", TBodyRequest::Refused},
        {"ftp", TBodyRequest::Refused},
        {"javascript", TBodyRequest::Refused},
        {"blob", TBodyRequest::Refused},
        {"", TBodyRequest::Refused},
    };
    // Schemes compare without regard to case. Here only http and https are Remote, and every
    // unlisted scheme, including the empty one, is Refused.
    for (const auto& c : cases) EXPECT_EQ(ClassifyBodyRequest(c.scheme), c.kind) << c.scheme;
}
