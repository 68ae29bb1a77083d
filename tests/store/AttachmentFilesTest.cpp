/*
 * Tests how attachments get file names on disk and back. AttachmentFileName builds the k-th
 * candidate name for a declared name within a 255-byte limit. SaveAttachments writes each part of
 * a converted message into a folder under a name not yet taken and records the resulting paths in
 * the message's Record. AttachmentDeclaredName turns a saved path back into the name its part
 * declared. Saves made with TAttachmentFlush::WithCommit are checked on disk only after
 * FlushSavedAttachments, while TAttachmentFlush::Now saves are checked at once.
 */
#include "store/AttachmentFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/AtomicFile.h"
#include "app/Utils.h"
#include "store/MessageConversion.h"
#include "support/TempDir.h"

namespace {

// Builds a message with count parts that all declare the same name, each holding its own index as
// text ("0", "1", ...), so a saved file shows which part it came from.
TConvertedMessage WithParts(const std::string& name, int count) {
    TConvertedMessage m;
    for (int i = 0; i < count; ++i) {
        TAttachedFile& item = m.Attachments.Add(name);
        item.Data = std::to_string(i);
        item.HasData = true;
    }
    return m;
}

// Returns only the permission bits, or 0 when stat fails, so a missing file also fails a 0600
// check.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(AttachmentFiles, NamesFitTheFileSystemAndKeepTheExtension) {
    const std::string e = "\xc3\xa9";  // two bytes of UTF-8
    std::string accents;
    // 300 two-byte characters make 600 bytes, far over the limit.
    for (int i = 0; i < 300; ++i) accents += e;
    std::string cutAccents;
    // The expected cut is 125 characters, 250 bytes, plus ".txt" for 254 in all: a 251-byte stem
    // would split a character, so the cut falls one byte short.
    for (int i = 0; i < 125; ++i) cutAccents += e;
    struct Case {
        std::string name;
        int k;
        std::string expected;
    } cases[] = {
        {"report.doc", 0, "report.doc"},
        {"report.doc", 3, "report (3).doc"},
        {"", 0, "attachment"},
        {".hidden", 1, ".hidden (1)"},
        {std::string(600, 'a') + ".pdf", 0, std::string(251, 'a') + ".pdf"},
        {std::string(600, 'a') + ".pdf", 12, std::string(246, 'a') + " (12).pdf"},
        {accents + ".txt", 0, cutAccents + ".txt"},
        {"a." + std::string(600, 'x'), 0, "a." + std::string(253, 'x')},
    };
    // Traced limits: 251 + ".pdf" is 255 bytes; with " (12)" the stem drops to 246 so the total
    // stays 255; an empty name becomes "attachment"; a leading dot is not an extension, so the
    // number goes at the end; an over-long extension is cut like any name, 2 + 253 = 255.
    for (const Case& c : cases) {
        EXPECT_EQ(AttachmentFileName(c.name, c.k), c.expected) << c.name << " " << c.k;
    }
}

TEST(AttachmentFiles, ManyPartsOfOneNameAreSavedPrivatelyUnderFreeNames) {
    TempDir dir;
    WriteTestFile(dir.file("same (2).txt"), "kept");
    const int count = 10000;
    TConvertedMessage m = WithParts("same.txt", count);
    ASSERT_TRUE(SaveAttachments(m, dir.path()));  // a search from 1 for each part took minutes
    ASSERT_EQ(m.Record.Attachments.size(), size_t(count));
    // "same (2).txt" already exists, so the third part skips it: same.txt, same (1).txt, same
    // (3).txt and so on, one number skipped and none repeated, ending at (10000) for the
    // ten-thousandth part.
    EXPECT_EQ(m.Record.Attachments[0], dir.file("same.txt"));
    EXPECT_EQ(m.Record.Attachments[2], dir.file("same (3).txt"));
    EXPECT_EQ(m.Record.Attachments.back(), dir.file("same (10000).txt"));
    // The file that was already there is left untouched, and "(3)" holds part index 2.
    EXPECT_EQ(ReadWholeFile(dir.file("same (2).txt")), "kept");
    EXPECT_EQ(ReadWholeFile(dir.file("same (3).txt")), "2");
    // Every saved file is readable and writable only by its owner.
    for (const std::string& path : m.Record.Attachments) ASSERT_EQ(ModeOf(path), 0600u) << path;
}

TEST(AttachmentFiles, AnOverlongNameIsSavedShortened) {
    TempDir dir;
    TConvertedMessage m = WithParts(std::string(600, 'n') + ".pdf", 2);
    ASSERT_TRUE(SaveAttachments(m, dir.path()));
    ASSERT_EQ(m.Record.Attachments.size(), 2u);
    EXPECT_EQ(ReadWholeFile(dir.file(std::string(251, 'n') + ".pdf")), "0");
    // With " (1)" the stem loses four more bytes: 247 + 4 + ".pdf" = 255.
    EXPECT_EQ(ReadWholeFile(dir.file(std::string(247, 'n') + " (1).pdf")), "1");
}

TEST(AttachmentFiles, ANameInMessageAfterMessageContinuesWhereItStopped) {
    TempDir dir;
    // Saves a new one-part message into the shared folder and returns the path its part got.
    auto save = [&](TAttachmentFlush flush) {
        TConvertedMessage m = WithParts("image001.png", 1);
        EXPECT_TRUE(SaveAttachments(m, dir.path(), flush));
        return m.Record.Attachments.at(0);
    };
    // Two thousand messages with one same-named part each: a search from the start for
    // each message made this quadratic in the folder's files of that name.
    for (int i = 0; i < 2000; ++i) save(TAttachmentFlush::WithCommit);
    // The WithCommit saves are checked only after this flush; 2000 saves gave image001.png, then
    // (1) through (1999).
    FlushSavedAttachments();
    EXPECT_TRUE(FileExists(dir.file("image001 (1999).png")));
    // The last file removed (its message was not kept): its name is free again.
    ASSERT_EQ(::unlink(dir.file("image001 (1999).png").c_str()), 0);
    // The freed last number is taken again instead of being passed over, and the next save goes on
    // upward from there.
    EXPECT_EQ(save(TAttachmentFlush::Now), dir.file("image001 (1999).png"));
    EXPECT_EQ(save(TAttachmentFlush::Now), dir.file("image001 (2000).png"));
    // Every file gone: the name itself comes first again.
    for (int k = 0; k <= 2000; ++k)
        ::unlink(dir.file(AttachmentFileName("image001.png", k)).c_str());
    // k = 0 is the plain name, so the loop removed every file up to (2000).
    EXPECT_EQ(save(TAttachmentFlush::Now), dir.file("image001.png"));
}

// The numbered name is only the file on disk: each saved file gives back the name its
// part declared, even a name that looks numbered itself; a file the user attached from
// elsewhere keeps its own name.
TEST(AttachmentFiles, SavedFilesGiveBackTheNameTheirPartDeclared) {
    TempDir dir;
    // Each name appears twice except the last two; some already end in " (n)", so the second copy
    // gets a further number on disk while keeping its declared name.
    const std::string names[] = {"broken.pdf",
                                 "broken.pdf",
                                 "\xD0\xA1\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBE\xD0\xBA.doc",
                                 "\xD0\xA1\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBE\xD0\xBA.doc",
                                 "scan (2).pdf",
                                 "scan (2).pdf",
                                 "a (1) (2)",
                                 ".hidden (3)"};
    TConvertedMessage m;
    for (const std::string& name : names) {
        TAttachedFile& item = m.Attachments.Add(name);
        item.Data = name;
        item.HasData = true;
    }
    ASSERT_TRUE(SaveAttachments(m, dir.path()));
    ASSERT_EQ(m.Record.Attachments.size(), std::size(names));
    // The second "broken.pdf" is stored as "broken (1).pdf" yet still reports "broken.pdf" below.
    EXPECT_EQ(m.Record.Attachments[1], dir.file("broken (1).pdf"));
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string& path = m.Record.Attachments[i];
        EXPECT_EQ(ReadWholeFile(path), names[i]);
        EXPECT_EQ(AttachmentDeclaredName(path, dir.path()), names[i]) << path;
        // The folder matches with or without a trailing slash.
        EXPECT_EQ(AttachmentDeclaredName(path, dir.path() + "/"), names[i]) << path;
    }
    // A path outside the folder, or in a subfolder of it, keeps its own file name, number
    // included.
    EXPECT_EQ(AttachmentDeclaredName("/home/u/scan (2).pdf", dir.path()), "scan (2).pdf");
    EXPECT_EQ(AttachmentDeclaredName(dir.file("sub/x (1).pdf"), dir.path()), "x (1).pdf");
    // The bytes between "a" and "txt" come back as a single underscore.
    EXPECT_EQ(AttachmentDeclaredName(dir.file("a\xE2\x80\xAEtxt.exe"), dir.path()), "a_txt.exe");
}

}  // namespace
