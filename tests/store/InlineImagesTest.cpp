#include "store/InlineImages.h"

#include <gtest/gtest.h>

#include "mime/TZavMsg.h"
#include "store/AttachmentFiles.h"
#include "store/MessageConversion.h"
#include "support/TempDir.h"

namespace {

// A multipart/related message as mailers write it: the HTML names one picture by its file
// name (Outlook style) and two nameless ones by opaque ids, then a part that is not there;
// a nameless document sits between the pictures.
constexpr const char* kRelated =
    "From: a@example.org\r\n"
    "Subject: pictures\r\n"
    "Content-Type: multipart/related; boundary=\"r\"\r\n"
    "\r\n"
    "--r\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p><img src=\"CID:x1%40h\"><img src='cid:image001.png@01D2'>\r\n"
    "<div style=\"background:url(cid:x2@h)\"><img src=\"cid:x1@h\">\r\n"
    "<img src=\"cid:missing@h\"> acid:no http://remote.example/p.png</p>\r\n"
    "--r\r\n"
    "Content-Type: image/gif\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-ID: <x1@h>\r\n"
    "\r\n"
    "R0lGODlhLWZpcnN0\r\n"
    "--r\r\n"
    "Content-Type: application/pdf\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0xLjQgbm90IGEgcGljdHVyZQ==\r\n"
    "--r\r\n"
    "Content-Type: image/jpeg\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-ID: <x2@h>\r\n"
    "\r\n"
    "/9j/4HNlY29uZA==\r\n"
    "--r\r\n"
    "Content-Type: image/png; name=\"image001.png\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-ID: <image001.png@01D2>\r\n"
    "\r\n"
    "iVBORw0KGgpsb2dv\r\n"
    "--r--\r\n";

// A multipart/mixed message as mailers write it with pictures in its HTML: a photo sent
// as a plain attachment comes first, then the pictures the body names by opaque ids, in
// another order than the body names them.
constexpr const char* kMixed =
    "From: a@example.org\r\n"
    "Subject: pictures\r\n"
    "Content-Type: multipart/mixed; boundary=\"m\"\r\n"
    "\r\n"
    "--m\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p><img src=\"cid:logo@id\"> <img src=\"cid:sig@id\"></p>\r\n"
    "--m\r\n"
    "Content-Type: image/jpeg; name=\"photo.jpg\"\r\n"
    "Content-Disposition: attachment; filename=\"photo.jpg\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "/9j/4HBob3Rv\r\n"
    "--m\r\n"
    "Content-Type: image/gif; name=\"sig.gif\"\r\n"
    "Content-Disposition: inline; filename=\"sig.gif\"\r\n"
    "Content-ID: <sig@id>\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "R0lGODlhLXNpZw==\r\n"
    "--m\r\n"
    "Content-Type: image/png; name=\"logo.png\"\r\n"
    "Content-Disposition: inline; filename=\"logo.png\"\r\n"
    "Content-Id:   <logo@id> \r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw0KGgpsb2dv\r\n"
    "--m--\r\n";

cPR3Message SavedMessage(const std::string& raw, const std::string& dir) {
    TZavMsg msg;
    msg.ParseRaw(raw);
    TConvertedMessage converted = ConvertMessage(std::move(msg), "acct");
    EXPECT_TRUE(SaveAttachments(converted, dir));
    return converted.Record;
}

}  // namespace

// Each picture answers the reference to its own Content-ID, whatever the order of the
// parts and whatever other pictures the message carries.
TEST(InlineImages, PicturesInAMixedMessageAnswerTheirOwnContentIds) {
    TempDir dir;
    const cPR3Message rec = SavedMessage(kMixed, dir.path());
    ASSERT_TRUE(rec.IsHtml);
    ASSERT_EQ(rec.Attachments.size(), 3u);
    const TInlineImages images(rec.Body, rec.Attachments);
    EXPECT_EQ(images.PathOf("logo@id"), dir.file("logo.png"));
    EXPECT_EQ(images.PathOf("sig@id"), dir.file("sig.gif"));
    EXPECT_EQ(images.BytesOf("logo@id").value_or(""), "\x89PNG\r\n\x1a\nlogo");
}

TEST(InlineImages, ReferencesAreReadInOrderOnce) {
    EXPECT_EQ(CidReferences({"<img src=\"cid:B%40x\"><img src=cid:a@x>", "url(cid:b@x) acid:z"}),
              (std::vector<std::string>{"b@x", "a@x"}));
    EXPECT_TRUE(CidReferences({"<img src=\"http://x/cid:\">"}).empty());
}

// Through the same parse and save a fetch does: each reference gets its own part's bytes.
TEST(InlineImages, SavedPartsAnswerTheirReferences) {
    TempDir dir;
    // A file of the same name already in the folder: the part is saved as "image001 (1).png".
    WriteTestFile(dir.file("image001.png"), "an older message's picture");
    TZavMsg msg;
    msg.ParseRaw(kRelated);
    TConvertedMessage converted = ConvertMessage(std::move(msg), "acct");
    ASSERT_TRUE(SaveAttachments(converted, dir.path()));
    const cPR3Message& rec = converted.Record;
    ASSERT_TRUE(rec.IsHtml);
    ASSERT_EQ(rec.Attachments.size(), 4u);

    const TInlineImages images(rec.Body, rec.Attachments);
    const struct {
        const char* reference;
        const char* bytes;
    } cases[] = {
        {"x1@h", "GIF89a-first"},
        {"X1%40h", "GIF89a-first"},
        {"image001.png@01D2", "\x89PNG\r\n\x1a\nlogo"},
        {"x2@h", "\xff\xd8\xff\xe0second"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> bytes = images.BytesOf(c.reference);
        ASSERT_TRUE(bytes.has_value()) << c.reference;
        EXPECT_EQ(*bytes, c.bytes) << c.reference;
    }
    // No picture is left for it: the document is never offered as one.
    EXPECT_EQ(images.PathOf("missing@h"), "");
    EXPECT_FALSE(images.BytesOf("unknown@h").has_value());
    EXPECT_EQ(images.PathOf("image001.png@01D2"), dir.file("image001 (1).png"));
}
