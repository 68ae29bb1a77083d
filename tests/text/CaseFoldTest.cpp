// The case fold of finding and sorting.
#include <gtest/gtest.h>

#include "text/CaseFold.h"

namespace {

TEST(CaseFoldTest, FoldsMixedTextPieceByPiece) {
    TCaseFolder folder;
    // ß folds to "ss", so folded text can be longer than its input.
    EXPECT_EQ(folder.Fold("Été À PARIS, Straße"), "été à paris, strasse");
    std::string out = "kept ";
    folder.Append("ÄB", out);
    EXPECT_EQ(out, "kept äb");
    EXPECT_EQ(FoldCase("ÜBER Über über"), "über über über");
    // Raw bytes in front of the letters pass through unchanged, and only the letters after them
    // are folded.
    EXPECT_EQ(FoldCase("\xFF\xFE"
                       "ABC"),
              "\xFF\xFE"
              "abc");
}

}  // namespace
