// The address book's lists and details, mail to a selection, contacts moved and copied
// between group files, and the views told of changes.
#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "personal/AddressBook.h"
#include "personal/ContactViews.h"
#include "personal/cContact.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

namespace {

// Each test gets its own temporary folder; contacts is the main group's file and friends a second
// group file, both only paths until something writes to them.
struct AddressBookFixture : ::testing::Test {
    TempDir dir;
    std::string contacts = dir.file("PR35_Contacts.ini");
    std::string friends = dir.file("Friends.mcg");

    // Builds a contact from InitContact's defaults so that only name, address and account differ,
    // then writes it to the given file; the empty default account leaves the contact naming no
    // account.
    void Add(const std::string& file, const std::string& name, const std::string& email,
             const std::string& account = "") {
        cContact c = InitContact();
        c.FullName = name;
        c.Email = email;
        c.UseAccount = account;
        WriteContact(file, c);
    }
};

// ContactLines orders by name ignoring case, so bob sits between Ann and Carl, where byte order
// would put him last. Each line holds name, address and home page, and a file that does not exist
// gives an empty list rather than an error.
TEST_F(AddressBookFixture, LinesAreSortedByNameWithoutRegardToCase) {
    Add(contacts, "bob", "b@x");
    Add(contacts, "Ann", "a@x");
    cContact carl = InitContact();
    carl.FullName = "Carl";
    carl.HomePage = "http://carl.example";
    WriteContact(contacts, carl);
    const std::vector<cContactLine> expected = {
        {"Ann", "a@x", ""}, {"bob", "b@x", ""}, {"Carl", "", "http://carl.example"}};
    EXPECT_EQ(ContactLines(contacts), expected);
    EXPECT_TRUE(ContactLines(dir.file("missing.mcg")).empty());
}

TEST_F(AddressBookFixture, DetailsLeaveOutEmptyFields) {
    struct Case {
        const char* what;
        cContact contact;
        const char* home;
        const char* contacting;
    };
    cContact empty = InitContact();
    cContact some = InitContact();
    some.HomeAddress = "1 High St";
    some.HomeCountry = "Norway";
    some.HomeMobile = "555";
    cContact work = InitContact();  // work fields are not home details
    work.WorkAddress = "Office";
    work.WorkPhone = "123";
    // The work-only contact shows that work fields count toward neither text, so both placeholders
    // appear although the contact is not empty; each filled home field is followed by CRLF.
    const Case cases[] = {
        {"nothing", empty, "(No Home Info avaliable)", "(No Contacting Info avaliable)"},
        {"some", some, "1 High St\r\nNorway\r\n", "555\r\n"},
        {"only work", work, "(No Home Info avaliable)", "(No Contacting Info avaliable)"},
    };
    for (const Case& c : cases) {
        const cContactDetails d = ContactDetails(c.contact);
        EXPECT_EQ(d.Home, c.home) << c.what;
        EXPECT_EQ(d.Contacting, c.contacting) << c.what;
    }
}

// One contact takes its own account. Several are joined with commas in the order asked, not in
// name order, and Bob's empty address leaves an empty slot between two commas. No account is
// chosen even though Ann and Carl each have one.
TEST_F(AddressBookFixture, MailToOneContactTakesItsAccountToSeveralOnlyAddresses) {
    Add(contacts, "Ann", "a@x", "Work");
    Add(contacts, "Bob", "");
    Add(contacts, "Carl", "c@x", "Home");
    const cCompositionRequest one = MailToContacts(contacts, {"Ann"});
    EXPECT_EQ(one.To, "a@x");
    EXPECT_EQ(one.Account, "Work");
    const cCompositionRequest several = MailToContacts(contacts, {"Carl", "Bob", "Ann"});
    EXPECT_EQ(several.To, "c@x,,a@x");
    EXPECT_EQ(several.Account, "");
}

// The last flag moves when true and copies when false; Ann's notes hold line breaks to check that
// each key reaches the target exactly as stored.
TEST_F(AddressBookFixture, MoveAndCopyCarryEveryKeyAsStored) {
    cContact ann = InitContact();
    ann.FullName = "Ann";
    ann.Email = "a@x";
    ann.Notes = "line one\r\nline two\r\n";
    WriteContact(contacts, ann);
    Add(contacts, "Bob", "b@x");
    Add(contacts, "Carl", "c@x");

    ASSERT_TRUE(TransferContacts(contacts, friends, {"Ann", "Bob"}, true));
    EXPECT_EQ(IniFile(contacts).ReadSections(), std::vector<std::string>{"Carl"});
    EXPECT_EQ(IniFile(friends).ReadSections(), (std::vector<std::string>{"Ann", "Bob"}));
    const cContact moved = ReadContact(friends, "Ann");
    EXPECT_EQ(moved.Notes, ann.Notes);

    // A copy leaves Carl in the source and adds him to the target beside the two moved contacts.
    ASSERT_TRUE(TransferContacts(contacts, friends, {"Carl"}, false));
    EXPECT_EQ(IniFile(contacts).ReadSections(), std::vector<std::string>{"Carl"});
    EXPECT_EQ(ReadContact(friends, "Carl").Email, "c@x");
}

TEST_F(AddressBookFixture, DroppedContactMergesIntoTheTargetsContactOfThatName) {
    WriteTestFile(friends, "[Ann]\r\nEmail=old@x\r\nExtra=kept\r\n");
    WriteTestFile(contacts, "[Ann]\r\nEmail=new@x\r\nNickName=\" padded \"\r\n[Bob]\r\n");
    // Keys are merged into the target's Ann one by one: the moved value replaces Email, while
    // Extra, known only to the target, remains. The unknown name Nobody does not make the call
    // fail.
    ASSERT_TRUE(TransferContacts(contacts, friends, {"Ann", "Bob", "Nobody"}, true));
    const IniFile target(friends);
    EXPECT_EQ(target.ReadString("Ann", "Email", ""), "new@x");
    EXPECT_EQ(target.ReadString("Ann", "Extra", ""), "kept");
    EXPECT_EQ(target.ReadString("Ann", "NickName", ""), " padded ");  // stored form kept
    EXPECT_TRUE(target.SectionExists("Bob"));  // a contact without keys moves too
    EXPECT_TRUE(IniFile(contacts).ReadSections().empty());
}

TEST_F(AddressBookFixture, TransferWithinOneFileOrIntoAnUnwritableGroupLosesNothing) {
    Add(contacts, "Ann", "a@x");
    EXPECT_FALSE(TransferContacts(contacts, contacts, {"Ann"}, true));
    EXPECT_EQ(ReadContact(contacts, "Ann").Email, "a@x");

    CollectingErrorSink sink;
    const std::string unwritable = dir.file("no/such/folder/Friends.mcg");
    // Moving within one file is refused above. Here the unwritable target is reported once through
    // the sink, and Ann stays in the source, so a failed write loses no contact.
    EXPECT_FALSE(TransferContacts(contacts, unwritable, {"Ann"}, true));
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_NE(sink.texts[0].find("has occured while moving contacts."), std::string::npos);
    EXPECT_EQ(ReadContact(contacts, "Ann").Email, "a@x");
}

// Records each notification in arrival order, a group change as the group's name and a change to
// the list of groups as (groups).
struct RecordingView : IContactView {
    std::vector<std::string> heard;
    void GroupContactsChanged(const std::string& group) override { heard.push_back(group); }
    void ContactGroupsChanged() override { heard.push_back("(groups)"); }
};

// Adding a view twice still delivers each notice once. After RemoveContactView a view hears
// nothing, so b misses the groups notice and neither view hears Contacts.
TEST(ContactViews, RegisteredViewsHearChangesUntilTheyLeave) {
    RecordingView a;
    RecordingView b;
    AddContactView(&a);
    AddContactView(&a);  // once only
    AddContactView(&b);
    NotifyGroupContactsChanged("Friends");
    RemoveContactView(&b);
    NotifyContactGroupsChanged();
    RemoveContactView(&a);
    NotifyGroupContactsChanged("Contacts");
    EXPECT_EQ(a.heard, (std::vector<std::string>{"Friends", "(groups)"}));
    EXPECT_EQ(b.heard, (std::vector<std::string>{"Friends"}));
}

}  // namespace
