// The main window's actions table, the menus built from it, which commands are enabled
// when, the title texts, and questions answered through the prompter the window was given.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <set>

#include "app/Options.h"
#include "app/Utils.h"
#include "store/StoreTestSupport.h"
#include "ui/MainWindowFixture.h"
#include "ui/RecordingOpener.h"
#include "ui/main/MainStatus.h"
#include "ui/main/MainTemplateCommands.h"
#include "ui/main/MessageView.h"
#include "ui/runs/MailRuns.h"
#include "ui/widgets/QtPrompter.h"
#include "ui/widgets/UiText.h"

namespace {

// Builds a QStringList from UTF-8 literals so that expected captions and action names can be
// written as one brace list. An empty literal matches a separator, because a separator action's
// text() is empty.
QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* n : names) list.append(QString::fromUtf8(n));
    return list;
}

// Fetch and send runs that only record the fetches the window starts.
struct RecordingRuns : IMailRuns {
    // Records only the account name and ignores the two flags and the list, so a test can compare
    // the fetched accounts in call order.
    void StartGetMail(const std::string& account, bool, bool,
                      const std::vector<std::string>&) override {
        fetched.push_back(account);
    }
    // Always returns false. sendingAnEmptyUnsentSaysThereIsNothingToSend uses these runs and then
    // expects the status panel to say there is nothing to send.
    bool SendUnsentMessages() override { return false; }
    void SendNow(const std::string&, const std::vector<std::string>&) override {}
    void SendStored(const std::string&, const std::string&) override {}
    void ShowFetchWindow() override {}
    bool EndRunWindows() override { return true; }

    // Accounts passed to StartGetMail, in the order the window asked for them.
    std::vector<std::string> fetched;
};

}  // namespace

// init calls SetUp before every test function and data row, and cleanup calls TearDown after each
// one. Stored mailboxes, options and window_ therefore never carry over from one test to the next.
class MainActionsTest : public QObject, protected MainWindowFixture {
    Q_OBJECT
  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // For each row of the action table, checks four things: the name is unique, the object name
    // equals the row name, findChild by that name reaches the same action, and the action is
    // placed somewhere or offered by caption. It also checks that non-empty shortcuts are
    // distinct. Then it checks the exact order of the menu bar and the toolbar, where empty
    // strings are separators.
    void everyActionHasAUniqueNameAndShortcutAndAPlaceToBeFound() {
        Open();
        // std::set::insert sets .second to false for a name already present, so a duplicate fails
        // QVERIFY2 with that name as its message.
        std::set<std::string> names;
        std::set<QString> shortcuts;
        // Collects the toolbar's actions plus those of every QMenu in the window. findChildren
        // searches recursively, so submenus and popups count as places too.
        QList<QAction*> placed = window_->findChild<QToolBar*>()->actions();
        for (const QMenu* menu : window_->findChildren<QMenu*>()) placed += menu->actions();
        // Commands of no menu are offered by the toolbar's popup, under their own caption.
        const QStringList offered =
            Titles(window_->findChild<QMenu*>(QStringLiteral("ToolbarPopup"))->actions());
        // An action counts as placed when it appears on the toolbar or in a menu. Otherwise its
        // caption must appear in ToolbarPopup.
        for (const TActionRow& row : window_->Actions().Rows()) {
            QVERIFY2(names.insert(row.name).second, row.name);
            QAction* action = window_->Actions().Action(row.name);
            QCOMPARE(action->objectName(), QString::fromLatin1(row.name));
            QCOMPARE(window_->findChild<QAction*>(QString::fromLatin1(row.name)), action);
            QVERIFY2(placed.contains(action) || offered.contains(action->text()), row.name);
            const QString keys = action->shortcut().toString();
            // Empty shortcut strings are skipped, so any number of actions may have no key. Only
            // keys that are actually assigned must differ.
            if (!keys.isEmpty()) QVERIFY2(shortcuts.insert(keys).second, qPrintable(keys));
        }
        QCOMPARE(Titles(window_->menuBar()->actions()),
                 Names({"&File", "&View", "&Message", "&Tools", "&Configure", "&Help"}));
        QCOMPARE(Titles(window_->findChild<QToolBar*>()->actions()),
                 Names({"&New message", "&Reply", "&Forward", "&Delete", "Print", "",
                        "Check for new mail", "Send unsent messages", "", "View full screen",
                        "Conversations", "Options", "Manage accounts", "Address Book", "",
                        "Empty Trash"}));
    }

    // Checks the Configure menu order and the New message drop-down. Then it triggers three
    // commands and collects the titles of the modal dialogs they open, in trigger order.
    void templateAndSignatureCommandsOpenTheirWindows() {
        Open();
        QMenu* configure = nullptr;
        // Finds the menu by its caption, ampersand included. If no caption matches, configure
        // stays null and the QVERIFY below fails.
        for (QAction* a : window_->menuBar()->actions()) {
            if (a->text() == QStringLiteral("&Configure")) configure = a->menu();
        }
        QVERIFY(configure);
        QCOMPARE(Titles(configure->actions()),
                 Names({"Manage &incoming rules", "Manage &outgoing rules", "Message Templates",
                        "Manage signatures", "Manage accounts", "Address Book", "Options"}));
        const auto* dropDown = window_->findChild<QMenu*>(QStringLiteral("NewMessageDropDown"));
        QVERIFY(dropDown);
        QCOMPARE(Titles(dropDown->actions()), Names({"New message from template..."}));
        QStringList shown;
        for (const char* name :
             {"mnuManageSignatures", "mnuMessageTemplates", "mnuNewFromTemplate"}) {
            // trigger() runs the modal dialog's own event loop and returns only after the dialog
            // closes. The check is therefore queued beforehand on a zero-delay timer, which fires
            // inside that loop, records the active modal dialog's title and rejects it so that
            // trigger() can return.
            QTimer::singleShot(0, this, [&shown] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                shown.append(dialog->windowTitle());
                dialog->reject();
            });
            Action(name)->trigger();
        }
        QCOMPARE(shown, Names({"Manage signatures", "Message templates", "Template Selection"}));
    }

    // Data table of toolbar actions. The QToolButton the toolbar made for each one must carry a
    // menu whose captions are exactly the listed items.
    void theMainToolbarButtonsCarryTheirDropDowns() {
        Open();
        auto* toolbar = window_->findChild<QToolBar*>();
        QVERIFY(toolbar);
        const struct {
            const char* button;
            QStringList items;
        } cases[] = {{"mnuNewMessage", Names({"New message from template..."})},
                     {"mnuReply", Names({"Reply &quoted", "Reply &all"})}};
        for (const auto& c : cases) {
            // widgetForAction returns the widget the toolbar created for the action. qobject_cast
            // yields null if that widget is not a QToolButton, and QVERIFY2 then reports the
            // action name.
            auto* tool = qobject_cast<QToolButton*>(toolbar->widgetForAction(Action(c.button)));
            QVERIFY2(tool && tool->menu(), c.button);
            QCOMPARE(Titles(tool->menu()->actions()), c.items);
        }
    }

    // Assembles the pieces without a main window. It takes the template command rows, adds a plain
    // New message row, builds a table over them and fills a toolbar with New message alone.
    // AttachTemplateDropDown then hangs the drop-down on that button.
    void theNewMessageButtonDropsDownTheTemplateCommand() {
        QWidget owner;
        RecordingOpener opener;
        std::vector<TActionRow> rows = TemplateCommandRows(owner, opener);
        rows.push_back({"mnuNewMessage", "&New message", QKeySequence(), [] {}});
        // The function passed last receives each piece of work and here simply calls it, with
        // nothing wrapped around it.
        TActionTable table(owner, std::move(rows), [](const std::function<void()>& w) { w(); });
        QToolBar toolbar;
        // Only mnuNewMessage goes onto the toolbar. The template commands stay in the table, yet
        // the expected drop-down still lists one of them.
        table.Fill(toolbar, {"mnuNewMessage"});
        AttachTemplateDropDown(toolbar, table);
        auto* button =
            qobject_cast<QToolButton*>(toolbar.widgetForAction(table.Action("mnuNewMessage")));
        QVERIFY(button && button->menu());
        // With MenuButtonPopup, clicking the button runs its own action, while the arrow part
        // opens the menu.
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        QCOMPARE(Titles(button->menu()->actions()), Names({"New message from template..."}));
        // In a menu the command stays a command, not a submenu.
        QVERIFY(!table.Action("mnuNewMessage")->menu());
    }

    // Each row names a node to select, either "root" (the tree root itself, see NodeNamed) or a
    // node's text. It also lists the commands expected enabled and disabled there. The lists are
    // grouped by what each command needs.
    void commandsFollowTheSelection_data() {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        const QStringList folderOnes = Names({"mnuRenameFolder", "mnuDeleteFolder"});
        const QStringList userMailboxOnes = Names({"mnuRenameMailbox", "mnuDeleteMailbox"});
        const QStringList mailboxOnes =
            Names({"mnuEmptyMailbox", "mnuCompressMailbox", "mnuPasswordProtect"});
        const QStringList messageOnes =
            Names({"mnuDelete", "mnuPrint", "tbViewFullScreen", "mnuCopyMessageTo",
                   "mnuMoveMessageTo", "mnuSaveMessageAs", "mnuMarkAsRead", "mnuMarkAsUnread",
                   "mnuAddSender", "mnuBlockSender", "mnuProperties", "mnuSelectAll"});
        const QStringList always =
            Names({"mnuNewFolder", "mnuNewMailbox", "mnuExit", "tbEmptyTrash", "mnuAbout"});
        // No mailbox here has a password, and no text is selected.
        const QStringList never = Names({"mnuRemovePassword", "mnuCopySelection"});
        // The root enables only the always-on commands; every other group is off.
        QTest::newRow("root") << QStringLiteral("root") << always
                              << folderOnes + userMailboxOnes + mailboxOnes + messageOnes + never;
        // A folder adds folder rename and delete, but no mailbox or message command.
        QTest::newRow("folder") << QStringLiteral("Old") << always + folderOnes
                                << userMailboxOnes + mailboxOnes + messageOnes + never;
        // Inbox is stored with two messages in the test body, so message commands are on. As a
        // special mailbox it is not expected to be renamable or deletable.
        QTest::newRow("special mailbox with messages")
            << QStringLiteral("Inbox") << always + mailboxOnes + messageOnes
            << folderOnes + userMailboxOnes + never;
        // Lists is a user mailbox with one stored message, so it adds rename and delete on top of
        // the mailbox and message commands.
        QTest::newRow("user mailbox with messages")
            << QStringLiteral("Lists") << always + mailboxOnes + userMailboxOnes + messageOnes
            << folderOnes + never;
        // Trash has no stored messages, so its mailbox commands are on while every message command
        // stays off.
        QTest::newRow("empty special mailbox")
            << QStringLiteral("Trash") << always + mailboxOnes
            << folderOnes + userMailboxOnes + messageOnes + never;
    }
    void commandsFollowTheSelection() {
        QFETCH(QString, selection);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        // Messages are stored before Open, so the new window reads them when it builds its tree.
        // Trash is left empty.
        Store("Inbox", 2, true);
        Store("Lists", 1, true);
        Open();
        // NodeNamed returns null when no node has the text, so every selection name in the data
        // must exist in the tree.
        window_->SelectNode(NodeNamed(window_->Tree().Root(), ToStd(selection)));
        for (const QString& name : enabled) QVERIFY2(Action(name)->isEnabled(), qPrintable(name));
        for (const QString& name : disabled) QVERIFY2(!Action(name)->isEnabled(), qPrintable(name));
    }

    // The run commands must be visible whatever is selected. popSendNow must be visible and
    // enabled only while Unsent is selected.
    void sendNowIsOfferedOnUnsentOnlyAndRunCommandsAlways() {
        Store("Unsent", 1, true);
        Store("Inbox", 1, true);
        Open();
        for (const char* name : {"mnuCheckMail", "mnuCheckMailUsing", "mnuSendUnsent"}) {
            QVERIFY2(Action(name)->isVisible(), name);
        }
        Select(npUnsent);
        QVERIFY(Action("popSendNow")->isVisible());
        QVERIFY(Action("popSendNow")->isEnabled());
        Select(npInbox);
        QVERIFY(!Action("popSendNow")->isVisible());
    }

    // Traces the offer from start to finish. Taking it puts the default-account fetch onto the
    // toolbar right after Send unsent messages and stores FetchDefaultButton. The command then
    // fetches the default account through the runs, and a fresh window shows the button again.
    void theToolbarOffersAFetchOfTheDefaultAccount() {
        AddAccount(110, "u", "p", 25);
        WriteOption(opt::DefaultAccount, std::string("Test"));
        RecordingRuns runs;
        Open({.runs = &runs});
        QToolBar* toolbar = window_->findChild<QToolBar*>();
        QAction* offer = window_->findChild<QAction*>(QStringLiteral("tbOfferFetchDefault"));
        QVERIFY(offer);
        QCOMPARE(offer->text(), QStringLiteral("Fetch mail from default account"));
        // Before the offer is taken, the fetch command is not on the toolbar.
        QVERIFY(!toolbar->actions().contains(Action("mnuFetchDefault")));
        offer->trigger();
        const QStringList titles = Titles(toolbar->actions());
        // Position check: if Send unsent messages sits at index 7, the new button must sit at
        // index 8.
        QCOMPARE(titles.indexOf(QStringLiteral("Fetch mail from default account")),
                 titles.indexOf(QStringLiteral("Send unsent messages")) + 1);
        QVERIFY(ReadOption(opt::FetchDefaultButton));
        Action("mnuFetchDefault")->trigger();
        // The recorded fetch names the account written as the default option above.
        QCOMPARE(runs.fetched, std::vector<std::string>{"Test"});
        // The choice holds for the next start.
        window_.reset();
        Open();
        QVERIFY(window_->findChild<QToolBar*>()->actions().contains(Action("mnuFetchDefault")));
    }

    // With a mailbox shown, the title carries its name in brackets. With the root selected, the
    // title has the program text alone.
    void titleNamesTheProgramVersionAndTheShownMailbox() {
        Open();
        Select(npInbox);
        QCOMPARE(window_->windowTitle(), QStringLiteral("Halvorn Post Rider v3.56 - [Inbox]"));
        window_->SelectRoot();
        QCOMPARE(window_->windowTitle(), QStringLiteral("Halvorn Post Rider v3.56"));
    }

    // Builds the window directly with a ScriptedPrompter, so questions go to a script rather than
    // a box. The answers are used in order: No keeps the window offline and Yes takes it online.
    // Both questions must have the same text.
    void goingOnlineIsAskedThroughThePrompter() {
        ScriptedPrompter prompter;
        window_ = std::make_unique<TProgram>(TProgramParts{&prompter});
        // Puts the window offline first; the checked menu item must mirror that state.
        window_->Status().SetWorkOffline(true, false);
        QVERIFY(window_->mnuWorkOffline->isChecked());
        prompter.answers = {PromptAnswer::No, PromptAnswer::Yes};
        QVERIFY(!window_->PromptGoOnline());
        QVERIFY(window_->WorkOffline());
        QVERIFY(window_->PromptGoOnline());
        QVERIFY(!window_->WorkOffline());
        QVERIFY(!window_->mnuWorkOffline->isChecked());
        const std::string question =
            "Working offline: You are now working offline. To send or receive mail, you will "
            "need to return to online mode. Would you like to do so now?";
        QCOMPARE(prompter.asked, std::vector<std::string>({question, question}));
        // The window holds a pointer to the local prompter, so it is destroyed here, before the
        // prompter goes out of scope and before TearDown.
        window_.reset();
    }

    // Uses the real TQtPrompter. A queued lambda reads the box's default button and then clicks
    // Yes, so AskWithDefault must return the clicked answer while the default was No.
    void aNamedDefaultButtonIsTheBoxsDefault() {
        TQtPrompter prompter;
        QString defaultText;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            defaultText = box->defaultButton()->text();
            // Clicking Yes, not pressing Return, shows that the returned answer comes from the
            // clicked button rather than from the default.
            box->button(QMessageBox::Yes)->click();
        });
        QCOMPARE(prompter.AskWithDefault("Open attachment", "Open it anyway?", PromptButtons::YesNo,
                                         PromptIcon::Warning, PromptAnswer::No),
                 PromptAnswer::Yes);
        QCOMPARE(defaultText, QStringLiteral("&No"));
    }

    // Gives Lists a password through the data layer and reopens it, answering the password request
    // from the script. The command must be on only while that protected mailbox is shown, off
    // after it runs, and off on Inbox.
    void removePasswordActsOnlyOnAProtectedMailbox() {
        Store("Lists", 1, true);
        ScriptedPrompter prompter;
        window_ = std::make_unique<TProgram>(TProgramParts{&prompter});
        TFolderNode* lists = NodeNamed(window_->Tree().Root(), "Lists");
        // Lists is selected before the password is set, so the setter below acts on it as the
        // current mailbox.
        window_->SelectNode(lists);
        QVERIFY(!Action("mnuRemovePassword")->isEnabled());
        QVERIFY(window_->Data().SetCurrentMailboxPassword("secret"));
        // Selecting Inbox and then Lists again makes the window open Lists anew, now with a
        // password. The scripted text is set just before that.
        Select(npInbox);
        prompter.texts = {"secret"};
        window_->SelectNode(lists);
        // The one stored message shows that the mailbox opened with the scripted password.
        QCOMPARE(window_->MessageModel().rowCount(), 1);
        QVERIFY(Action("mnuRemovePassword")->isEnabled());
        Action("mnuRemovePassword")->trigger();
        QVERIFY(!Action("mnuRemovePassword")->isEnabled());
        Select(npInbox);
        QVERIFY(!Action("mnuRemovePassword")->isEnabled());
        // Destroyed before the local prompter it points to, as in
        // goingOnlineIsAskedThroughThePrompter.
        window_.reset();
    }

    // Copy selection must be on only while the viewer has selected text, and it must use the
    // platform's standard Copy key.
    void copySelectionFollowsTheSelectedText() {
        Store("Inbox", 1, true);
        Open();
        Select(npInbox);
        QTextBrowser* viewer = window_->View().Viewer();
        // The viewer needs text, or selectAll would select nothing and the enabled check below
        // could not pass.
        QVERIFY(!viewer->toPlainText().isEmpty());
        QVERIFY(!Action("mnuCopySelection")->isEnabled());
        QCOMPARE(Action("mnuCopySelection")->shortcut(), QKeySequence(QKeySequence::Copy));
        viewer->selectAll();
        QVERIFY(Action("mnuCopySelection")->isEnabled());
        // textCursor() returns a copy, so clearing its selection takes effect only once it is set
        // back with setTextCursor.
        QTextCursor cursor = viewer->textCursor();
        cursor.clearSelection();
        viewer->setTextCursor(cursor);
        QVERIFY(!Action("mnuCopySelection")->isEnabled());
    }

    // Checks the full order of the contact popup, with empty strings as separators. The incoming
    // rule entry must come just before the group mail entry.
    void theContactPopupOffersTheRuleBeforeMailToTheGroup() {
        Open();
        const QMenu* popup = window_->findChild<QMenu*>(QStringLiteral("popContact"));
        QVERIFY(popup);
        QCOMPARE(Titles(popup->actions()),
                 Names({"New Contact", "", "Send Mail", "Visit Home Page",
                        "Create an incoming rule...", "Send mail to group", "", "Properties",
                        "Rename", "Delete", "", "Hide Contact Pane", "Open Address Book"}));
    }

    // Uses RecordingRuns, whose SendUnsentMessages returns false. The command is enabled even with
    // nothing stored in Unsent, and the outcome shows in the first status panel.
    void sendingAnEmptyUnsentSaysThereIsNothingToSend() {
        RecordingRuns runs;
        Open({.runs = &runs});
        QVERIFY(Action("mnuSendUnsent")->isEnabled());
        Action("mnuSendUnsent")->trigger();
        QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text(),
                 QStringLiteral("No unsent messages to send."));
    }

    // Selects Lists, which has two messages, and answers the confirmation by pressing Return.
    // Since Return activates the default button, the mailbox must survive both in the tree and on
    // disk.
    void deletingAMailboxDefaultsToNo() {
        Store("Lists", 2, true);
        Open();
        window_->SelectNode(NodeNamed(window_->Tree().Root(), "Lists"));
        QString defaultText;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            defaultText = box->defaultButton()->text();
            // Return activates a QMessageBox's default button, so a default of Yes would delete
            // the mailbox and fail both checks below.
            QTest::keyClick(box, Qt::Key_Return);
        });
        Action("mnuDeleteMailbox")->trigger();
        QCOMPARE(defaultText, QStringLiteral("&No"));
        QVERIFY(NodeNamed(window_->Tree().Root(), "Lists"));
        QVERIFY(FileExists(MailboxFile("Lists")));
    }

  private:
    // Looks actions up by name in the window's table. The QString overload converts the name with
    // ToStd, so names from data rows work too.
    QAction* Action(const char* name) { return window_->Actions().Action(name); }
    QAction* Action(const QString& name) { return window_->Actions().Action(ToStd(name)); }
    // Depth-first search. "root" returns the starting node itself. Otherwise children are tried in
    // order, each one before its own subtree, the first node whose Text matches wins, and null
    // means nothing matched.
    static TFolderNode* NodeNamed(TFolderNode* node, const std::string& text) {
        if (text == "root") return node;
        for (size_t i = 0; i < node->ChildCount(); ++i) {
            if (node->Child(i).Text == text) return &node->Child(i);
            if (TFolderNode* found = NodeNamed(&node->Child(i), text)) return found;
        }
        return nullptr;
    }
    // Captions in the given order. Separators give empty strings, which match the "" entries of
    // the expected lists.
    static QStringList Titles(const QList<QAction*>& actions) {
        QStringList titles;
        for (const QAction* a : actions) titles.append(a->text());
        return titles;
    }
};

// QTEST_MAIN supplies main with an application object. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(MainActionsTest)
#include "MainActionsTest.moc"
