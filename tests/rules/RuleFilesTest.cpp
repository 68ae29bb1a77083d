/*
 * Checks how rule lists are written to disk. Sections are read in file order whatever their names,
 * and missing keys take defaults. Each change rewrites the whole file as numbered "[Rule #n]"
 * sections with every key. Emptying the list removes the file. The last test checks that the
 * process-wide rule lists follow the data locations currently set.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AtomicFile.h"
#include "app/Locations.h"
#include "rules/IncomingRules.h"
#include "rules/OutgoingRules.h"
#include "support/TempDir.h"

namespace {

struct RuleFilesFixture : ::testing::Test {
    TempDir dir;
    std::string incomingFile = dir.file("PR35_IncomingRules.ini");
    std::string outgoingFile = dir.file("PR35_OutgoingRules.ini");

    // The destination is derived from the criteria, e.g. "first" goes to "first.prm".
    static cIncomingRule Rule(const std::string& criteria) {
        cIncomingRule r;
        r.Criteria = criteria;
        r.CriteriaType = ctContains;
        r.DownloadDestination = criteria + ".prm";
        return r;
    }
    static std::vector<std::string> CriteriaOf(const cIncomingRuleList& list) {
        std::vector<std::string> out;
        for (const auto& r : list.Rules()) out.push_back(r.Criteria);
        return out;
    }
};

// The empty "[Defaults]" section still becomes a rule, with CriteriaType 0, CriteriaField 1 and
// ActionType 1. Spaces around a hand-written value are trimmed.
TEST_F(RuleFilesFixture, ReadsSectionsInFileOrderAndRewritesThemNumbered) {
    WriteTestFile(incomingFile,
                  "[Spam filter]\r\nCriteria=offer\r\nCriteriaType=2\r\nActionType=1\r\n"
                  "DownloadDestination=Junk.prm\r\n"
                  "[Defaults]\r\n"
                  "[zzz]\r\nCriteria=  padded  \r\nCriteriaField=0\r\nActionType=5\r\n"
                  "ForwardAddress=a@x,b@x\r\n");
    cIncomingRuleList rules(incomingFile);
    rules.Load();
    ASSERT_EQ(rules.Count(), 3u);
    EXPECT_EQ(rules[0].DownloadDestination, "Junk.prm");
    EXPECT_EQ(rules[1].Criteria, "");
    EXPECT_EQ(rules[1].CriteriaType, 0);
    EXPECT_EQ(rules[1].CriteriaField, 1);
    EXPECT_EQ(rules[1].ActionType, 1);
    EXPECT_EQ(rules[2].Criteria, "padded");

    // Swap saves right away. The rewrite numbers the sections by the new order and writes every
    // key, including empty ones.
    rules.Swap(1, 2);
    EXPECT_EQ(
        ReadWholeFile(incomingFile),
        "[Rule #1]\r\nCriteria=offer\r\nCriteriaType=2\r\nCriteriaField=1\r\nActionType=1\r\n"
        "DownloadDestination=Junk.prm\r\nForwardAddress=\r\nSoundFile=\r\n"
        "[Rule #2]\r\nCriteria=padded\r\nCriteriaType=0\r\nCriteriaField=0\r\nActionType=5\r\n"
        "DownloadDestination=\r\nForwardAddress=a@x,b@x\r\nSoundFile=\r\n"
        "[Rule #3]\r\nCriteria=\r\nCriteriaType=0\r\nCriteriaField=1\r\nActionType=1\r\n"
        "DownloadDestination=\r\nForwardAddress=\r\nSoundFile=\r\n");
}

TEST_F(RuleFilesFixture, ListOperationsKeepTheOrderAndTheFileInStep) {
    cIncomingRuleList rules(incomingFile);
    rules.Load();
    EXPECT_EQ(rules.Count(), 0u);
    for (const char* c : {"first", "second", "third"}) rules.Add(Rule(c));
    rules.Delete(0);
    EXPECT_EQ(CriteriaOf(rules), (std::vector<std::string>{"second", "third"}));
    // Replace and Delete save too, so the reread list matches. Delete with index 7 is out of range
    // and changes nothing.
    rules.Replace(1, Rule("new third"));
    rules.Delete(7);  // out of range: nothing happens
    cIncomingRuleList reread(incomingFile);
    reread.Load();
    EXPECT_EQ(CriteriaOf(reread), (std::vector<std::string>{"second", "new third"}));

    // Removing the last rule deletes the file instead of leaving it empty.
    rules.Delete(0);
    rules.Delete(0);
    EXPECT_FALSE(std::filesystem::exists(incomingFile));
}

// Outgoing sections carry MoveDestination and SoundFile but no DownloadDestination or
// ForwardAddress. A bare section reads back as oaMove on cfSubject.
TEST_F(RuleFilesFixture, OutgoingRulesKeepEveryKeyAcrossARestart) {
    cOutgoingRuleList rules(outgoingFile);
    cOutgoingRule sound;
    sound.Criteria = "boss";
    sound.CriteriaField = cfRecipient;
    sound.ActionType = oaPlaySound;
    sound.SoundFile = "/usr/share/sounds/done.wav";
    rules.Add(sound);
    EXPECT_EQ(ReadWholeFile(outgoingFile),
              "[Rule #1]\r\nCriteria=boss\r\nCriteriaType=0\r\nCriteriaField=2\r\nActionType=3\r\n"
              "MoveDestination=\r\nSoundFile=/usr/share/sounds/done.wav\r\n");
    WriteTestFile(outgoingFile, ReadWholeFile(outgoingFile) + "[Bare]\r\n");
    cOutgoingRuleList reread(outgoingFile);
    reread.Load();
    ASSERT_EQ(reread.Count(), 2u);
    EXPECT_EQ(reread[0].SoundFile, sound.SoundFile);
    EXPECT_EQ(reread[0].ActionType, oaPlaySound);
    EXPECT_EQ(reread[1].ActionType, oaMove);
    EXPECT_EQ(reread[1].CriteriaField, cfSubject);
}

// Text the list writes comes back exactly as it was. Embedded line breaks do not start a new
// section: rule 0 keeps the default ActionType 1 and the count stays 3. Leading spaces and quotes
// also survive, unlike the trimmed hand-written value above.
TEST_F(RuleFilesFixture, CriteriaReadBackAsTheListHoldsThem) {
    cIncomingRuleList rules(incomingFile);
    rules.Add(Rule("a\r\n[Rule #9]\r\nActionType=0"));  // cannot add a section
    rules.Add(Rule(" offer "));
    rules.Add(Rule("\"quoted\""));
    cIncomingRuleList reread(incomingFile);
    reread.Load();
    ASSERT_EQ(reread.Count(), 3u);
    EXPECT_EQ(reread[0].ActionType, 1);
    EXPECT_EQ(reread[1].Criteria, " offer ");
    EXPECT_EQ(reread[2].Criteria, "\"quoted\"");
}

}  // namespace

namespace {

// IncomingRules() and OutgoingRules() resolve their files from the locations currently set.
// Switching to another directory shows its empty list. Switching back, Load reads the rule saved
// in the first directory. The final reset stops later tests from inheriting these directories.
TEST(ProcessWideRules, FollowTheLocationsOfTheProcess) {
    TempDir first, second;
    SetLocations(MakeLocations(first.path()));
    cIncomingRule rule;
    rule.Criteria = "x";
    IncomingRules().Add(rule);
    OutgoingRules().Add(cOutgoingRule{});
    EXPECT_TRUE(std::filesystem::exists(first.file("PR35_IncomingRules.ini")));
    EXPECT_TRUE(std::filesystem::exists(first.file("PR35_OutgoingRules.ini")));

    SetLocations(MakeLocations(second.path()));
    EXPECT_EQ(IncomingRules().Count(), 0u);
    EXPECT_EQ(OutgoingRules().FileName(), second.file("PR35_OutgoingRules.ini"));
    SetLocations(MakeLocations(first.path()));
    IncomingRules().Load();
    ASSERT_EQ(IncomingRules().Count(), 1u);
    EXPECT_EQ(IncomingRules()[0].Criteria, "x");
    SetLocations(DataLocations{});
}

}  // namespace
