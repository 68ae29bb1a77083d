/*
 * Checks cSignatures against a temporary folder. Each signature's lines go to a .sig file of their
 * own under the Signatures folder, and the signatures INI maps the signature's name to that file.
 * Lookups and name checks ignore case. The first signature becomes the default and the default
 * follows renames and edits. Names in use or unusable are refused, each refusal reporting one
 * error. Every test gets its own TempDir and cSignatures from the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "personal/cSignatures.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct SignaturesFixture : ::testing::Test {
    TempDir dir;
    cSignatures sigs{dir.file("PR35_Signatures.ini"), dir.file("Signatures"),
                     dir.file("PR35_Options.ini")};
    // The empty middle line checks that blank lines survive both the write and the read.
    std::vector<std::string> lines{"Ann Lee", "", "Example Ltd."};
};

TEST_F(SignaturesFixture, StoresLinesWithCrLfInUniqueFiles) {
    ASSERT_TRUE(sigs.AddSignature("Formal", lines));
    ASSERT_TRUE(sigs.AddSignature("Short", {"A."}));
    const std::string formal = sigs.GetSignatureFile("Formal");
    EXPECT_NE(formal, sigs.GetSignatureFile("Short"));
    EXPECT_EQ(fs::path(formal).parent_path(), fs::path(dir.file("Signatures")));
    EXPECT_EQ(fs::path(formal).extension(), ".sig");
    // Lines are joined with CRLF, including after the last one, so these three lines give exactly
    // this content.
    EXPECT_EQ(ReadWholeFile(formal), "Ann Lee\r\n\r\nExample Ltd.\r\n");
    // The INI section named after the signature holds only the file's name, not its full path.
    EXPECT_EQ(IniFile(dir.file("PR35_Signatures.ini")).ReadString("Formal", "FileName", ""),
              fs::path(formal).filename().string());

    std::vector<std::string> read;
    // LoadSignature finds "Formal" from "formal". On an unknown name it returns false and empties
    // `read`, even though `read` still held three lines.
    ASSERT_TRUE(sigs.LoadSignature("formal", read));
    EXPECT_EQ(read, lines);
    EXPECT_FALSE(sigs.LoadSignature("Missing", read));
    EXPECT_TRUE(read.empty());
}

TEST_F(SignaturesFixture, FirstSignatureBecomesDefaultAndTheDefaultFollowsRenames) {
    ASSERT_TRUE(sigs.AddSignature("Formal", lines));
    ASSERT_TRUE(sigs.AddSignature("Short", {"A."}));
    EXPECT_EQ(sigs.GetDefaultSignature(), "Formal");

    // RenameSignature and EditSignature take an index in the order signatures were added. Renaming
    // or editing the default at index 0 carries the default along to the new name.
    ASSERT_TRUE(sigs.RenameSignature(0, "Business"));
    EXPECT_EQ(sigs.GetDefaultSignature(), "Business");
    ASSERT_TRUE(sigs.EditSignature(0, "Office", {"changed"}));
    EXPECT_EQ(sigs.GetDefaultSignature(), "Office");
    std::vector<std::string> read;
    ASSERT_TRUE(sigs.LoadSignature("Office", read));
    EXPECT_EQ(read, (std::vector<std::string>{"changed"}));

    const std::string file = sigs.GetSignatureFile("Office");
    // Deleting also removes the .sig file. Deleting the default leaves no default, so the next
    // signature added becomes the default.
    ASSERT_TRUE(sigs.DeleteSignature("Office"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(sigs.GetDefaultSignature(), "");
    ASSERT_TRUE(sigs.AddSignature("Casual", {"Cheers"}));
    EXPECT_EQ(sigs.GetDefaultSignature(), "Casual");
    // Names keeps the order of adding: "Short" stays first after "Office" goes, and "Casual" is
    // appended.
    EXPECT_EQ(sigs.Names(), (std::vector<std::string>{"Short", "Casual"}));
}

TEST_F(SignaturesFixture, RefusesNamesInUseOrUnusable) {
    ASSERT_TRUE(sigs.AddSignature("Formal", lines));
    ASSERT_TRUE(sigs.AddSignature("Short", {"A."}));
    CollectingErrorSink errors;
    // "FORMAL" collides with "Formal" because names compare without regard to case. This refusal
    // and the three below each report one error, four in all, and the first has this exact text.
    EXPECT_FALSE(sigs.AddSignature("FORMAL", lines));
    EXPECT_EQ(errors.texts.back(), "A signature with this name already exists!");
    EXPECT_FALSE(sigs.RenameSignature(1, "formal"));
    // A name made only of a space is refused as unusable.
    EXPECT_FALSE(sigs.RenameSignature(1, " "));
    EXPECT_FALSE(sigs.EditSignature(1, "Formal", {"x"}));
    EXPECT_EQ(errors.texts.size(), 4u);
    // The edit dialog's check: a signature's own name is free for it, another's is not.
    EXPECT_TRUE(sigs.CheckSignatureName("SHORT", 1));
    // Without an index, every existing name counts as taken in any case. Brackets are refused
    // because the name becomes an INI section header.
    EXPECT_FALSE(sigs.CheckSignatureName("short"));
    EXPECT_FALSE(sigs.CheckSignatureName("a[b]"));
    EXPECT_TRUE(sigs.CheckSignatureName("Casual"));
    // Only the two failing checks report, taking the count from four to six. None of the refused
    // calls changed the list.
    EXPECT_EQ(errors.texts.size(), 6u);
    EXPECT_EQ(sigs.Names(), (std::vector<std::string>{"Formal", "Short"}));
}

}  // namespace
