/*
 * Exercises contact storage in group files: every key written in a fixed order and read back,
 * notes kept on one line, and texts cut at 255 characters. Also covers adding, renaming and
 * deleting contacts by name, the contact pane's list, mail requests for one contact or a whole
 * group, opening a home page, and the autocomplete list loaded in the background. Prompts, errors
 * and shell calls go to the support doubles, which record them for the asserts.
 */
#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "personal/ContactsSupport.h"
#include "personal/cAutoCompleteListLoader.h"
#include "personal/cContact.h"
#include "support/CollectingErrorSink.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace {

struct ContactsFixture : ::testing::Test {
    TempDir dir;
    std::string group = dir.file("PR35_Contacts.ini");
};

TEST_F(ContactsFixture, WritesEveryKeyInOrderWithNotesOnOneLine) {
    cContact c = InitContact();
    c.FullName = "Ann Lee";
    c.Email = "ann@example.org";
    c.Gender = 2;
    c.Notes = "one\r\ntwo\r\nthree\r\n";
    WriteContact(group, c);
    // Empty fields are still written, ShowOnContactPane is 1 by default, and each CRLF in the
    // notes is stored as #13#10 so the value stays on one line of the file.
    EXPECT_EQ(ReadWholeFile(group),
              "[Ann Lee]\r\nNickName=\r\nEmail=ann@example.org\r\nSecondaryEmail=\r\n"
              "HomePage=\r\nShowOnContactPane=1\r\nHomeAddress=\r\nHomeStateOrProvince=\r\n"
              "HomeCountry=\r\nHomePhone=\r\nHomeFax=\r\nHomeMobile=\r\nWorkCompany=\r\n"
              "WorkAddress=\r\nWorkStateOrProvince=\r\nWorkPhone=\r\nWorkFax=\r\n"
              "workPager=\r\nBirthDate=\r\nAnniversary=\r\nICQNumber=\r\nGender=2\r\n"
              "UseAccount=\r\nUseSignature=\r\nNotes=one#13#10two#13#10three#13#10\r\n");
    cContact back = ReadContact(group, "Ann Lee");
    EXPECT_EQ(back.Notes, c.Notes);
    EXPECT_EQ(back.Gender, 2);
    EXPECT_TRUE(back.ShowOnContactPane);
}

TEST_F(ContactsFixture, NotesRoundTrip) {
    const std::string longNotes = std::string(3000, 'n') + "\r\n" + std::string(3000, 'm');
    struct Case {
        const char* what;
        std::string notes;
        std::string readBack;
    } cases[] = {
        {"long notes are not cut", longNotes, longNotes},
        {"typed #13#10 becomes a break", "a#13#10b", "a\r\nb"},
        {"bare LF and CR are stored as breaks", "a\nb\rc", "a\r\nb\r\nc"},
        {"an injected section stays inside the notes", "x\n[Evil]\nEmail=e",
         "x\r\n[Evil]\r\nEmail=e"},
        {"blanks at the ends survive", "  indented ", "  indented "},
        {"enclosing quotes survive", "\"quoted\"", "\"quoted\""},
    };
    // Each case rewrites the same contact N. A single section afterwards shows that note text
    // shaped like a section header never becomes one, and a typed #13#10 cannot be told apart from
    // a stored break.
    for (const auto& c : cases) {
        cContact contact = InitContact();
        contact.FullName = "N";
        contact.Notes = c.notes;
        WriteContact(group, contact);
        EXPECT_EQ(ReadContact(group, "N").Notes, c.readBack) << c.what;
        EXPECT_EQ(IniFile(group).ReadSections().size(), 1u) << c.what;
    }
}

TEST_F(ContactsFixture, TextsAreCutAt255CharactersNotBytes) {
    const std::string accented = "\xc3\xa9";  // one character, two bytes
    std::string longName;
    for (int i = 0; i < 300; ++i) longName += accented;
    // Cutting counts UTF-8 characters, not bytes: 300 two-byte characters become 255, which is 510
    // bytes.
    EXPECT_EQ(CutContactText(longName).size(), 510u);
    EXPECT_EQ(CutContactText(std::string(255, 'x')).size(), 255u);
    EXPECT_EQ(CutContactText(std::string(256, 'x')).size(), 255u);

    WriteTestFile(group, "[Bob]\r\nEmail=" + std::string(400, 'e') +
                             "\r\nNotes=" + std::string(400, 'n') + "\r\n");
    // Reading cuts Email to 255 too, but leaves Notes at its full 400.
    cContact bob = ReadContact(group, "Bob");
    EXPECT_EQ(bob.Email.size(), 255u);
    EXPECT_EQ(bob.Notes.size(), 400u);
}

TEST_F(ContactsFixture, AddingUnderAnExistingNameAsksOrSkips) {
    ScriptedPrompter yes(PromptAnswer::Yes), no(PromptAnswer::No);
    ASSERT_TRUE(AddContactDirect(group, "Ann", "ann@old.org", no));
    // A name already present in any case asks the prompter once; No keeps the old contact and
    // returns false, and Skip refuses without asking.
    EXPECT_FALSE(AddContactDirect(group, "ANN", "ann@new.org", no));
    EXPECT_EQ(no.asked.size(), 1u);
    EXPECT_FALSE(AddContactDirect(group, "Ann", "ann@new.org", yes, DuplicateContact::Skip));
    EXPECT_TRUE(yes.asked.empty());
    EXPECT_EQ(ReadContact(group, "Ann").Email, "ann@old.org");
    // Yes overwrites the address and still leaves a single contact.
    EXPECT_TRUE(AddContactDirect(group, "Ann", "ann@new.org", yes));
    EXPECT_EQ(ReadContact(group, "Ann").Email, "ann@new.org");
    EXPECT_EQ(ContactNames(group), (std::vector<std::string>{"Ann"}));

    CollectingErrorSink errors;
    for (const char* bad : {"[x]", "a\r\nb"}) {
        EXPECT_FALSE(AddContactDirect(group, bad, "x@y", yes)) << bad;
    }
    EXPECT_FALSE(AddContactDirect(group, "", "", yes));
    // A name holding brackets or a line break, and an entry with neither name nor address, are
    // each refused with one error.
    EXPECT_EQ(errors.texts.size(), 3u);
    // A blank name falls back to the address as the contact's name.
    EXPECT_TRUE(AddContactDirect(group, " ", "anon@x.org", yes));
    EXPECT_EQ(ReadContact(group, "anon@x.org").Email, "anon@x.org");
}

TEST_F(ContactsFixture, RenameAndDeleteKeepTheOtherContacts) {
    ScriptedPrompter prompter{PromptAnswer::Ok};
    for (const char* name : {"Ann", "Bob", "Cid"}) AddContactDirect(group, name, "a@b", prompter);
    CollectingErrorSink errors;
    // The new name may not match another contact in any case, nor be empty, and each refusal
    // reports one error; the old name is matched without regard to case.
    EXPECT_FALSE(RenameContact(group, "ann", "bob"));
    EXPECT_FALSE(RenameContact(group, "Ann", ""));
    EXPECT_EQ(errors.texts.size(), 2u);
    EXPECT_TRUE(RenameContact(group, "ann", "Anna"));
    EXPECT_TRUE(DeleteContact(group, "Bob"));
    EXPECT_EQ(ContactNames(group), (std::vector<std::string>{"Anna", "Cid"}));
}

TEST_F(ContactsFixture, PaneListsVisibleContactsSortedWithoutCase) {
    WriteTestFile(group,
                  "[carl]\r\n[Hidden]\r\nShowOnContactPane=0\r\n[Bea]\r\n[anna]\r\n"
                  "[Dan]\r\nShowOnContactPane=-1\r\n");
    // Only ShowOnContactPane=0 hides a contact; a missing key or -1 counts as shown, and names
    // sort ignoring case.
    EXPECT_EQ(ContactPaneNames(group), (std::vector<std::string>{"anna", "Bea", "carl", "Dan"}));
}

TEST_F(ContactsFixture, MailToContactAndGroupBuildRequests) {
    WriteTestFile(group,
                  "[A]\r\nEmail=a@x.org\r\nUseAccount=Work\r\nUseSignature=Formal\r\n"
                  "[B]\r\nNickName=no address\r\n[C]\r\nEmail=c@x.org\r\n");
    cCompositionRequest toA = MailToContact(group, "A", "");
    EXPECT_EQ(toA.To, "a@x.org");
    EXPECT_EQ(toA.Account, "Work");
    EXPECT_EQ(toA.Signature, "Formal");
    // A non-empty third argument replaces the contact's own address in To.
    EXPECT_EQ(MailToContact(group, "A", "other@x.org").To, "other@x.org");

    // A group mail joins every contact's address in file order, with B's missing one as an empty
    // slot, and picks no account or signature; a missing file gives an empty To.
    cCompositionRequest toAll = MailToGroup(group);
    EXPECT_EQ(toAll.To, "a@x.org,,c@x.org");
    EXPECT_TRUE(toAll.Account.empty() && toAll.Signature.empty());
    EXPECT_EQ(MailToGroup(dir.file("missing.mcg")).To, "");
}

TEST_F(ContactsFixture, HomePageIsOpenedOrReported) {
    // RecordingShell records the open command instead of launching a browser.
    RecordingShell shell;
    WriteTestFile(group, "[A]\r\nHomePage=https://a.example\r\n[B]\r\n");
    CollectingErrorSink errors;
    EXPECT_TRUE(VisitContactHomePage(group, "A"));
    // A contact without a home page returns false, opens nothing and reports an error naming the
    // contact.
    EXPECT_FALSE(VisitContactHomePage(group, "B"));
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"open https://a.example"}));
    EXPECT_EQ(errors.texts,
              (std::vector<std::string>{"The contact B doesn't have a defined home page."}));
}

TEST_F(ContactsFixture, AutoCompleteListHandsOverEveryAddress) {
    WriteTestFile(group,
                  "[Ann Lee]\r\nEmail=ann@x.org\r\nSecondaryEmail=ann@y.org\r\n"
                  "ShowOnContactPane=0\r\n[Nobody]\r\n");
    const std::string friends = dir.file("Friends.mcg");
    WriteTestFile(friends, "[Bob]\r\nSecondaryEmail=bob@z.org\r\n");
    // Each address gives the bare form and then Name <address>, primary before secondary, with
    // files in the given order. The missing file and the contact without addresses add nothing,
    // and a contact hidden from the pane is still included. Loaded is polled because the list is
    // built in the background.
    cAutoCompleteListLoader loader({group, dir.file("missing.mcg"), friends});
    while (!loader.Loaded()) std::this_thread::yield();
    EXPECT_EQ(loader.AutoCompleteList(),
              (std::vector<std::string>{"ann@x.org", "Ann Lee <ann@x.org>", "ann@y.org",
                                        "Ann Lee <ann@y.org>", "bob@z.org", "Bob <bob@z.org>"}));
}

}  // namespace
