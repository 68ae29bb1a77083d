// The address book window and the main window's contact pane, offscreen over real group
// files: dragging contacts between groups, the main group kept, the details panes, the
// group chosen at the last close, and mail to contacts through an opener of the test's own.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QtTest>

#include "personal/cContact.h"
#include "personal/cContactGroups.h"
#include "support/ScriptedPrompter.h"
#include "ui/MainWindowFixture.h"
#include "ui/RecordingOpener.h"
#include "ui/main/MainContactPane.h"
#include "ui/personal/AddressBookViews.h"
#include "ui/personal/ContactDialogs.h"
#include "ui/personal/TfrmAddressBook.h"
#include "ui/personal/TfrmContactProperties.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/WindowPlacement.h"

namespace {

// Starts from InitContact's defaults and writes one contact into the given group file. Sections
// reads it back under its full name.
void AddContact(const std::string& file, const std::string& name, const std::string& email,
                const std::string& homeAddress = "") {
    cContact c = InitContact();
    c.FullName = name;
    c.Email = email;
    c.HomeAddress = homeAddress;
    WriteContact(file, c);
}

QStringList Texts(const QListWidget& list) {
    QStringList texts;
    for (int r = 0; r < list.count(); ++r) texts.append(list.item(r)->text());
    return texts;
}

// Returns the section names of a group file in file order. These are the contact names written by
// AddContact.
QStringList Sections(const std::string& file) {
    QStringList names;
    for (const std::string& n : IniFile(file).ReadSections()) names.append(ToQ(n));
    return names;
}

// Drops the dragged contacts on a group line as the pointer would, Ctrl held or not;
// returns whether the drop was accepted.
bool DropOnGroup(TfrmAddressBook& book, int row, bool ctrl) {
    QListWidget* groups = book.lstGroups;
    // Lays the items out first, so visualItemRect has a real place even if the window has not been
    // painted.
    groups->doItemsLayout();
    const QPoint at = groups->visualItemRect(groups->item(row)).center();
    QMimeData data;
    // Only the format marks the drag as contacts. The contacts moved are the ones selected when
    // BeginContactDrag was called.
    data.setData(QString::fromLatin1(kContactDragType), QByteArray("x"));
    const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    // The events are sent in a real drag's order. Whether the move event is accepted decides
    // whether the group takes the drop; when it is refused, no drop is sent.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(groups->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(groups->viewport(), &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(groups->viewport(), &drop);
    return drop.isAccepted();
}

// Requires exactly one exact match for each name. A failing QCOMPARE leaves only this helper, so
// the calling test goes on.
void SelectContacts(QTreeWidget& list, const QStringList& names) {
    list.clearSelection();
    for (const QString& name : names) {
        const QList<QTreeWidgetItem*> found = list.findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        found.first()->setSelected(true);
    }
}

}  // namespace

// MainWindowFixture provides SetUp, TearDown, window_, Store, Select and SelectRows. init adds an
// empty Friends group file, so every test starts with two groups: Contacts first, Friends second.
class AddressBookTest : public QObject, protected MainWindowFixture {
    Q_OBJECT
  private slots:
    void init() {
        SetUp();
        QVERIFY(ForceDirectories(Locations().ContactsDir));
        contacts_ = Locations().ContactsFile;
        friends_ = Locations().ContactsDir + "/Friends.mcg";
        WriteTestFile(friends_, "");
    }
    void cleanup() {
        opener_.requests.clear();
        // AddressBookWindow goes through the main window, so it is asked only while window_ still
        // exists. An open address book is deleted before TearDown.
        if (window_ && AddressBookWindow()) delete AddressBookWindow();
        TearDown();
    }

    void draggingTwoContactsMovesThemAndWithCtrlCopiesThem() {
        AddContact(contacts_, "Ann", "a@x");
        AddContact(contacts_, "Bob", "b@x");
        AddContact(contacts_, "Carl", "c@x");
        OpenMain();
        window_->Actions().Action("tbAddressBook")->trigger();
        TfrmAddressBook* book = AddressBookWindow();
        QVERIFY(book);
        // A new address book opens on the main group.
        QCOMPARE(book->FocusedGroup(), std::string("Contacts"));

        SelectContacts(*book->lstContacts, {QStringLiteral("Ann"), QStringLiteral("Bob")});
        book->BeginContactDrag();
        // A drop onto the group the contacts come from is refused.
        QVERIFY(!DropOnGroup(*book, 0, false));  // onto the group it comes from
        QVERIFY(DropOnGroup(*book, 1, false));
        book->EndContactDrag();
        // A plain drop moves Ann and Bob out of Contacts, leaving only Carl.
        QCOMPARE(Sections(contacts_), QStringList{QStringLiteral("Carl")});
        QCOMPARE(Sections(friends_), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
        // The address book is back on its source group, the main window's pane follows.
        QCOMPARE(book->FocusedGroup(), std::string("Contacts"));
        QCOMPARE(book->lstContacts->topLevelItemCount(), 1);
        QCOMPARE(Texts(*PaneList()), QStringList{QStringLiteral("Carl")});

        // With Friends current, a drop with Ctrl held onto Contacts copies: Friends keeps both,
        // and Contacts gains them after Carl.
        book->lstGroups->setCurrentRow(1);
        SelectContacts(*book->lstContacts, {QStringLiteral("Ann"), QStringLiteral("Bob")});
        book->BeginContactDrag();
        QVERIFY(DropOnGroup(*book, 0, true));
        book->EndContactDrag();
        QCOMPARE(Sections(friends_), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
        QCOMPARE(Sections(contacts_), (QStringList{QStringLiteral("Carl"), QStringLiteral("Ann"),
                                                   QStringLiteral("Bob")}));
        QCOMPARE(ReadContact(contacts_, "Bob").Email, std::string("b@x"));
        // The pane lists Ann, Bob, Carl, while the file holds Carl, Ann, Bob.
        QCOMPARE(Texts(*PaneList()), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob"),
                                                  QStringLiteral("Carl")}));
    }

    void theFirstGroupCannotBeRenamedOrDeletedOthersCan() {
        ScriptedPrompter prompter;
        OpenMain();
        // The book is created with new, the main window as parent and the scripted prompter, and
        // it is deleted at the end.
        auto* book = new TfrmAddressBook(opener_, window_.get(), &prompter);
        book->show();
        QVERIFY(!(book->lstGroups->item(0)->flags() & Qt::ItemIsEditable));
        book->RenameGroupCommand();
        // Asking to rename the first group opens no line editor.
        QVERIFY(book->lstGroups->findChildren<QLineEdit*>().isEmpty());  // no editor opened
        book->DeleteGroupCommand();
        QCOMPARE(prompter.asked,
                 std::vector<std::string>{"Delete disallowed: You cannot delete this group."});

        // Another group is renamed in place, with its file and the main window's group box.
        book->lstGroups->item(1)->setText(QStringLiteral("Family"));
        // The rename reaches the main window's group box later, so the check polls.
        QTRY_COMPARE(GroupBox()->itemText(1), QStringLiteral("Family"));
        QCOMPARE(Texts(*book->lstGroups),
                 (QStringList{QStringLiteral("Contacts"), QStringLiteral("Family")}));
        // The group file is renamed on disk along with the line.
        QVERIFY(QFile::exists(ToQ(Locations().ContactsDir + "/Family.mcg")));
        QVERIFY(!QFile::exists(ToQ(friends_)));
        book->lstGroups->setCurrentRow(1);
        book->DeleteGroupCommand();
        QCOMPARE(Texts(*book->lstGroups), QStringList{QStringLiteral("Contacts")});
        QCOMPARE(GroupBox()->count(), 1);
        QVERIFY(!QFile::exists(ToQ(Locations().ContactsDir + "/Family.mcg")));
        delete book;
    }

    void detailsPanesShowHomeAndContactingInfo() {
        AddContact(contacts_, "Ann", "a@x");
        AddContact(contacts_, "Bob", "b@x", "1 High St");
        // Built with only the opener, with no main window.
        TfrmAddressBook book(opener_);
        book.lstContacts->setCurrentItem(book.lstContacts->topLevelItem(0));
        // Ann has no home address, so the placeholder text is shown.
        QCOMPARE(book.memHomeInfo->toPlainText(), QStringLiteral("(No Home Info avaliable)"));
        QCOMPARE(book.memContactingInfo->toPlainText(),
                 QStringLiteral("(No Contacting Info avaliable)"));
        // Send mail needs only an email address. Visit home page stays off because no home page
        // was set.
        QVERIFY(book.Actions().Action("acSendMail")->isEnabled());
        QVERIFY(!book.Actions().Action("acVisitHomePage")->isEnabled());
        book.lstContacts->setCurrentItem(book.lstContacts->topLevelItem(1));
        QCOMPARE(book.memHomeInfo->toPlainText(), QStringLiteral("1 High St"));
    }

    // Wherever it was last, and however large, the window opens whole inside the part of
    // the screen that panels leave free.
    void theWindowOpensInsideTheScreen() {
        // availableGeometry leaves out the space that panels take.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const struct {
            const char* name;
            const char* saved;  // the "AddrWindow" keys
        } cases[] = {
            {"never placed", ""},
            {"reaching under the bottom edge", "Left=40\r\nTop=400\r\nWidth=640\r\nHeight=440"},
            {"left of the screen", "Left=-300\r\nTop=10\r\nWidth=500\r\nHeight=300"},
            {"larger than the screen", "Left=0\r\nTop=0\r\nWidth=4000\r\nHeight=3000"},
        };
        for (const auto& c : cases) {
            // The whole options file is rewritten for each case. The empty case leaves the section
            // without keys.
            WriteTestFile(Locations().OptionsFile,
                          std::string("[AddrWindow]\r\n") + c.saved + "\r\n");
            TfrmAddressBook book(opener_);
            QVERIFY2(area.contains(book.geometry()),
                     qPrintable(QStringLiteral("%1: %2,%3 %4x%5 outside %6x%7")
                                    .arg(QString::fromLatin1(c.name))
                                    .arg(book.x())
                                    .arg(book.y())
                                    .arg(book.width())
                                    .arg(book.height())
                                    .arg(area.width())
                                    .arg(area.height())));
        }
        // A rectangle sticking out past the right and bottom edges is pushed back: 700+200 is more
        // than 800, so x becomes 600; 500+200 is more than 600, so y becomes 400.
        QCOMPARE(KeptInside(QRect(700, 500, 200, 200), QRect(0, 0, 800, 600)),
                 QRect(600, 400, 200, 200));
        // A rectangle wider than the area is cut to width 800 at x 0. Its y of 20 stays, because
        // 20+100 fits in the height.
        QCOMPARE(KeptInside(QRect(10, 20, 900, 100), QRect(0, 0, 800, 600)),
                 QRect(0, 20, 800, 100));
    }

    void theChosenGroupSurvivesACloseAndAStart() {
        AddContact(friends_, "Dora", "d@x");
        AddContact(contacts_, "Ann", "a@x");
        OpenMain();
        QCOMPARE(GroupBox()->currentText(), QStringLiteral("Contacts"));
        QCOMPARE(Texts(*PaneList()), QStringList{QStringLiteral("Ann")});
        // Index 1 is Friends, and the pane switches to Dora.
        GroupBox()->setCurrentIndex(1);
        QCOMPARE(Texts(*PaneList()), QStringList{QStringLiteral("Dora")});
        // Closing the window writes the chosen group under ContactPane in the options file.
        window_->close();
        window_.reset();
        QCOMPARE(
            IniFile(Locations().OptionsFile).ReadString("ContactPane", "LastSelectedGroup", ""),
            std::string("Friends"));
        OpenMain();
        QCOMPARE(GroupBox()->currentText(), QStringLiteral("Friends"));
        QCOMPARE(Texts(*PaneList()), QStringList{QStringLiteral("Dora")});
        // A group gone since: the pane shows the main group.
        window_.reset();
        QVERIFY(QFile::remove(ToQ(friends_)));
        OpenMain();
        QCOMPARE(GroupBox()->currentText(), QStringLiteral("Contacts"));
        QCOMPARE(Texts(*PaneList()), QStringList{QStringLiteral("Ann")});
    }

    void mailToSeveralContactsIsOneRequestWithTheAddressesJoined() {
        cContact ann = InitContact();
        ann.FullName = "Ann";
        ann.Email = "a@x";
        // Ann's own account and signature go with a request made for her alone.
        ann.UseAccount = "Work";
        ann.UseSignature = "Short";
        WriteContact(contacts_, ann);
        // Bob has no email address.
        AddContact(contacts_, "Bob", "");
        AddContact(contacts_, "Carl", "c@x");
        OpenMain();
        QListWidget* pane = PaneList();
        pane->setCurrentRow(0);
        window_->Contacts().SendMailCommand();
        pane->clearSelection();
        for (int r : {0, 1, 2}) pane->item(r)->setSelected(true);
        // With three contacts selected, the addresses are joined with commas, Bob's empty one
        // leaving ",,". No account is carried.
        window_->Contacts().SendMailCommand();
        window_->Contacts().SendMailToGroupCommand();

        TfrmAddressBook book(opener_);
        SelectContacts(*book.lstContacts, {QStringLiteral("Ann"), QStringLiteral("Carl")});
        // The address book joins only Ann and Carl, with no empty slot.
        book.SendMailCommand();

        QCOMPARE(opener_.requests.size(), size_t(4));
        QCOMPARE(opener_.requests[0].To, std::string("a@x"));
        QCOMPARE(opener_.requests[0].Account, std::string("Work"));
        QCOMPARE(opener_.requests[0].Signature, std::string("Short"));
        QCOMPARE(opener_.requests[1].To, std::string("a@x,,c@x"));
        QCOMPARE(opener_.requests[1].Account, std::string());
        QCOMPARE(opener_.requests[2].To, std::string("a@x,,c@x"));
        QCOMPARE(opener_.requests[3].To, std::string("a@x,c@x"));
    }

    void sendersAndTrayContactsUseTheirGroups() {
        Store("Inbox", 2, true);
        AddContact(contacts_, "Ann & Co", "a@x");
        OpenMain();
        // Senders added from the message list go into the group the pane shows.
        GroupBox()->setCurrentText(QStringLiteral("Friends"));
        Select(npInbox);
        SelectRows({0, 1});
        window_->AddSelectedSendersToAddressBook();
        // The names are sorted before comparing, so the order they were written in does not
        // matter.
        QStringList added = Sections(friends_);
        added.sort();
        QCOMPARE(added, (QStringList{QStringLiteral("Sender 0"), QStringLiteral("Sender 1")}));
        QCOMPARE(Texts(*PaneList()),
                 (QStringList{QStringLiteral("Sender 0"), QStringLiteral("Sender 1")}));

        QMenu menu;
        // The tray menu lists Ann & Co, who is in Contacts, and neither Friends sender, though the
        // pane shows Friends.
        window_->Contacts().FillTrayContacts(menu);
        const QList<QAction*> items = menu.actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->text(), QStringLiteral("&Open the address book"));
        // The ampersand is doubled so that the menu shows it as text rather than as a shortcut
        // marker.
        QCOMPARE(items[2]->text(), QStringLiteral("Ann && Co"));
        items[2]->trigger();
        QCOMPARE(opener_.requests.size(), size_t(1));
        QCOMPARE(opener_.requests[0].To, std::string("a@x"));
    }

    void propertiesAreWrittenBackAndTheContactPaneFollows() {
        AddContact(contacts_, "Ann", "a@x");
        AddContact(contacts_, "Bob", "b@x");
        OpenMain();
        PaneList()->setCurrentRow(0);
        // PropertiesCommand blocks in a modal dialog, so the edits are queued to run inside that
        // dialog's event loop. A failing check here leaves only the lambda.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TfrmContactProperties*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Ann - Contact properties"));
            QVERIFY(dialog->findChild<QLineEdit*>(QStringLiteral("edtFullName"))->isReadOnly());
            dialog->findChild<QLineEdit*>(QStringLiteral("edtCountry"))
                ->setText(QStringLiteral("Norway"));
            dialog->memNotes->setPlainText(QStringLiteral("one\ntwo"));
            dialog->chkShowInContactPane->setChecked(false);
            dialog->btnOK->click();
        });
        window_->Contacts().PropertiesCommand();
        const cContact ann = ReadContact(contacts_, "Ann");
        QCOMPARE(ann.HomeCountry, std::string("Norway"));
        // Notes are stored with CRLF line ends and a trailing CRLF.
        QCOMPARE(ann.Notes, std::string("one\r\ntwo\r\n"));
        QCOMPARE(ann.Email, std::string("a@x"));
        QVERIFY(!ann.ShowOnContactPane);
        // With ShowOnContactPane off, Ann leaves the pane.
        QCOMPARE(Texts(*PaneList()), QStringList{QStringLiteral("Bob")});
    }

  private:
    void OpenMain() {
        // The main window gets the test's prompter and opener, so prompts are scripted and mail
        // requests are recorded.
        window_ =
            std::make_unique<TProgram>(TProgramParts{.prompter = &prompter_, .opener = &opener_});
        window_->show();
        // Waits until the window is shown, so layouts and geometry exist before items are clicked
        // or dropped on.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    TfrmAddressBook* AddressBookWindow() { return window_->AddressBook().Window(); }
    // Found by object name in the main window's contact pane.
    QComboBox* GroupBox() {
        return window_->findChild<QComboBox*>(QStringLiteral("cboContactGroups"));
    }
    QListWidget* PaneList() {
        return window_->findChild<QListWidget*>(QStringLiteral("lstContacts"));
    }

    ScriptedPrompter prompter_;
    std::string contacts_;
    std::string friends_;
    // Records mail requests instead of opening a composer. cleanup clears it after each test.
    RecordingOpener opener_;
};

QTEST_MAIN(AddressBookTest)
#include "AddressBookTest.moc"
