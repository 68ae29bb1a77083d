/*
 * Checks the rule editor and the incoming-rules manager by acting as the user and reading back the
 * results. Each editor test builds a cRuleEditor for incoming or outgoing rules over the same
 * three folders. It then feeds the editor suggestions or a stored rule, makes choices, and reads
 * the rule back. The manager fixture saves three rules through the manager. After every move it
 * rereads the file, so each check covers both the in-memory order and the saved order. The last
 * test makes saving fail and expects exactly one report in the error sink.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ErrorLog.h"
#include "rules/RuleCommands.h"
#include "rules/cRuleEditor.h"
#include "rules/cRulesManager.h"
#include "store/cPR3Message.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

namespace {

// The mail directory comes first, then the default incoming and outgoing mailbox files.
// Destinations are kept relative to the mail directory, so "/mail/Inbox.prm" reads back as
// "Inbox.prm" and is named "Inbox".
cRuleFolders Folders() { return {"/mail", "/mail/Inbox.prm", "/mail/Sent Items.prm"}; }

TEST(RuleEditor, StartsAsANewRuleOfItsKind) {
    cRuleEditor in(true, Folders());
    const cIncomingRule r = in.ReadIncoming();
    EXPECT_EQ(r.CriteriaField, cfSubject);
    EXPECT_EQ(r.CriteriaType, ctContains);
    EXPECT_EQ(r.Criteria, "");
    EXPECT_EQ(r.ActionType, iaDownloadTo);
    EXPECT_EQ(r.DownloadDestination, "Inbox.prm");
    EXPECT_EQ(in.DestinationName(), "Inbox");

    cRuleEditor out(false, Folders());
    EXPECT_EQ(out.ReadOutgoing().ActionType, oaMove);
    EXPECT_EQ(out.ReadOutgoing().MoveDestination, "Sent Items.prm");
    EXPECT_EQ(out.DestinationName(), "Sent Items");
}

// A new rule starts on cfSubject, so the subject suggestion shows first. Later field choices swap
// in their own suggestion only while the user has not typed anything.
TEST(RuleEditor, SuggestionsFillOnlyAnUntouchedCriteria) {
    cPR3Message m;
    m.FromName = "Ann";
    m.FromEmail = "ann@x";
    m.Subject = "Hello";
    cRuleEditor e(true, Folders());
    e.SetSuggestions(SuggestionsFromMessage(m));
    e.Show();
    EXPECT_EQ(e.Criteria(), "Hello");
    e.ChooseField(cfAuthor);
    EXPECT_EQ(e.Criteria(), "Ann");
    EXPECT_FALSE(e.CriteriaTyped());
    e.ChooseField(cfAuthorAddress);
    EXPECT_EQ(e.Criteria(), "ann@x");
    // After typing, every field change keeps the typed text.
    e.TypeCriteria("typed");
    for (int field : {cfAuthor, cfBody, cfSubject}) {
        e.ChooseField(field);
        EXPECT_EQ(e.Criteria(), "typed");
    }
    // The loop ends on cfSubject, so that is the field the read-back rule carries.
    EXPECT_EQ(e.ReadIncoming().CriteriaField, cfSubject);
}

// A loaded rule's own criteria outrank suggestions. Only the field choice differs from the stored
// rule after the round trip.
TEST(RuleEditor, EditingARuleNeverReplacesItsCriteria) {
    cIncomingRule rule;
    rule.Criteria = "kept";
    rule.CriteriaField = cfRecipient;
    rule.CriteriaType = ctIsNot;
    rule.ActionType = iaForward;
    rule.DownloadDestination = "Lists.FLD/Work.prm";
    rule.SoundFile = "/s/ding.wav";
    rule.ForwardAddress = "a@x";
    cRuleEditor e(true, Folders());
    e.SetSuggestions(SuggestionsFromContact("bob@x"));
    e.Load(rule);
    e.Show();
    e.ChooseField(cfAuthor);
    EXPECT_EQ(e.Criteria(), "kept");
    // The name is the last path part without its extension: "Lists.FLD/Work.prm" gives "Work".
    EXPECT_EQ(e.DestinationName(), "Work");
    // Only the field was changed in the editor, so the expected rule gets the same change before
    // the field-by-field comparison.
    rule.CriteriaField = cfAuthor;
    const cIncomingRule back = e.ReadIncoming();
    EXPECT_EQ(back.Criteria, rule.Criteria);
    EXPECT_EQ(back.CriteriaType, rule.CriteriaType);
    EXPECT_EQ(back.CriteriaField, rule.CriteriaField);
    EXPECT_EQ(back.ActionType, rule.ActionType);
    EXPECT_EQ(back.DownloadDestination, rule.DownloadDestination);
    EXPECT_EQ(back.SoundFile, rule.SoundFile);
    EXPECT_EQ(back.ForwardAddress, rule.ForwardAddress);
}

// An action number the editor offers is shown as stored. Any other number shows that kind's
// default: incoming 6 or -1 give iaDownloadTo, and outgoing oaNone or 7 give oaMove.
TEST(RuleEditor, ActionsTheEditorDoesNotOfferLoadAsTheDefaultOption) {
    struct Case {
        bool incoming;
        int stored, shown;
    } cases[] = {
        {true, 5, iaForward},    {true, 6, iaDownloadTo},           {true, -1, iaDownloadTo},
        {false, oaCopy, oaCopy}, {false, oaPlaySound, oaPlaySound}, {false, oaNone, oaMove},
        {false, 7, oaMove}};
    for (const auto& c : cases) {
        cRuleEditor e(c.incoming, Folders());
        if (c.incoming) {
            cIncomingRule r;
            r.ActionType = c.stored;
            e.Load(r);
        } else {
            cOutgoingRule r;
            r.ActionType = c.stored;
            e.Load(r);
        }
        EXPECT_EQ(e.Action(), c.shown) << c.incoming << " " << c.stored;
    }
}

// Picking a sound file also switches the action to the play-sound option of that rule kind.
TEST(RuleEditor, ChoosingASoundSelectsPlayASound) {
    for (bool incoming : {true, false}) {
        cRuleEditor e(incoming, Folders());
        e.ChooseSound("/s/ding.wav");
        EXPECT_EQ(e.Action(), incoming ? int{iaPlaySound} : int{oaPlaySound});
        EXPECT_EQ(e.SoundFile(), "/s/ding.wav");
    }
}

// A chosen destination arrives as a full path and is stored relative to the mail directory.
// Forward addresses are joined with commas, and an empty addition adds no extra comma.
TEST(RuleEditor, DestinationAndForwardAddressesFollowTheChoices) {
    cRuleEditor e(true, Folders());
    e.ChooseDestination("/mail/Lists.FLD/Junk.prm");
    EXPECT_EQ(e.ReadIncoming().DownloadDestination, "Lists.FLD/Junk.prm");
    EXPECT_EQ(e.DestinationName(), "Junk");
    e.AddForwardAddresses("a@x,b@x");
    e.AddForwardAddresses("");
    e.AddForwardAddresses("c@x");
    EXPECT_EQ(e.ForwardAddress(), "a@x,b@x,c@x");
    // Paths outside the mail directory stay whole. "/mail2" starts with "/mail" but is not inside
    // it, so the match has to respect the folder boundary.
    EXPECT_EQ(RelativeToMailDir("/elsewhere/X.prm", "/mail/"), "/elsewhere/X.prm");
    EXPECT_EQ(RelativeToMailDir("/mail2/X.prm", "/mail"), "/mail2/X.prm");
}

struct RulesManagerFixture : ::testing::Test {
    TempDir dir;
    cIncomingRuleList list{dir.file("PR35_IncomingRules.ini")};
    cIncomingRulesManager manager{list, &DescribeIncomingRule, "changing the incoming rules"};

    void SetUp() override {
        for (const char* criteria : {"a", "b", "c"}) {
            cIncomingRule r;
            r.Criteria = criteria;
            r.ActionType = iaIgnore;
            ASSERT_TRUE(manager.Add(r));
        }
    }
    // Reads the saved file through a fresh list, so the order checked is the order on disk, not
    // the manager's copy.
    std::string OrderInFile() const {
        cIncomingRuleList reread(list.FileName());
        reread.Load();
        std::string order;
        for (const auto& r : reread.Rules()) order += r.Criteria;
        return order;
    }
};

// Moves return the rule's new index. Trace: "abc", down from 1 gives "acb" at 2, then up from 1
// moves "c" to 0, giving "cab". At either end, or with an index out of range (5, -1), the index
// comes back unchanged and the file order stays.
TEST_F(RulesManagerFixture, MovesStopAtTheEndsOfTheList) {
    struct Case {
        bool up;
        int from, to;
        const char* order;
    } cases[] = {
        {true, 0, 0, "abc"}, {false, 2, 2, "abc"}, {false, 1, 2, "acb"},
        {true, 1, 0, "cab"}, {true, 5, 5, "cab"},  {false, -1, -1, "cab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.up ? manager.MoveUp(c.from) : manager.MoveDown(c.from), c.to) << c.from;
        EXPECT_EQ(OrderInFile(), c.order);
    }
    // Descriptions follow the current order, so the moved "c" rule is described first.
    EXPECT_EQ(manager.Descriptions()[0], "If the SUBJECT is c then Ignore message");
}

TEST_F(RulesManagerFixture, AFailedSaveIsReported) {
    CollectingErrorSink sink;
    ASSERT_TRUE(std::filesystem::remove(list.FileName()));
    std::filesystem::create_directory(list.FileName());  // a folder where the file goes
    // The move must not report index 1 as a success when its save fails. The single report ends
    // with the activity text given to the manager's constructor.
    EXPECT_FALSE(manager.MoveDown(0) == 1);
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_NE(sink.texts[0].find("has occured while changing the incoming rules."),
              std::string::npos);
}

}  // namespace
