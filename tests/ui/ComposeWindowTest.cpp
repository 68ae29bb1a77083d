// The composition window over the main window: the commands that open it, saving and the
// close question, completion, attachments, redirect, and Send Now through the test server.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>
#include <filesystem>

#include "compose/CompositionStore.h"
#include "compose/DraftKeeper.h"
#include "mime/TZavMsg.h"
#include "personal/ContactsSupport.h"
#include "personal/cTemplates.h"
#include "store/MessageConversion.h"
#include "support/ScriptedPrompter.h"
#include "support/StandInOpener.h"
#include "transport/fixtures/SmtpServerFixture.h"
#include "ui/MainWindowFixture.h"
#include "ui/compose/CompositionWindows.h"
#include "ui/compose/TfrmNewMessage.h"
#include "ui/compose/TfrmRedirectEmail.h"

namespace {

// The composition windows there are, shown or not.
int CompositionWindowsLeft() {
    // Counts every top-level widget that casts to TfrmNewMessage, hidden or shown, so it also
    // finds windows that are not in Compositions().OpenWindows(); the crash test uses it to show
    // that none outlives the main window.
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += qobject_cast<TfrmNewMessage*>(w) ? 1 : 0;
    return count;
}

// The body's lines, as UTF-8 texts.
std::vector<std::string> Lines(const QPlainTextEdit* edit) {
    std::vector<std::string> lines;
    // Splitting on '\n' keeps empty lines, so a body that starts with two blank lines gives two ""
    // entries, as the reply test expects, and a trailing newline would give a final "".
    for (const QString& line : edit->toPlainText().split(QLatin1Char('\n'))) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

}  // namespace

// Each slot builds its own main window through OpenMain after init has run SetUp; cleanup closes
// the compositions only while a main window exists, then tears the fixture down.
class ComposeWindowTest : public QObject, public MainWindowFixture {
    Q_OBJECT
  private:
    // The main window and its compositions put their questions to this prompter. Tests queue
    // replies in `answers`, and the default reply is No; they then check the question texts
    // recorded in `asked`.
    ScriptedPrompter prompter_{PromptAnswer::No};

    void OpenMain() {
        // The program gets the prompter through TProgramParts, which is how questions from
        // compositions end up in prompter_.asked.
        window_ = std::make_unique<TProgram>(TProgramParts{&prompter_});
        window_->show();
        // Waiting until the window is exposed lets later focus changes and key clicks reach a
        // visible window.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    TfrmNewMessage* Latest() {
        // The newest composition is the last entry of OpenWindows; the result is null when none is
        // open, so callers check it before use.
        const auto open = Compositions().OpenWindows();
        return open.empty() ? nullptr : open.back();
    }
    // Commands are found by the object name of a main-window action, the same names the popup and
    // toolbar checks compare.
    void Trigger(const char* name) { window_->Actions().Action(name)->trigger(); }
    // The first message of the mailbox, read in full.
    cPR3Message Item(const std::string& mailbox) {
        cPR3Message rec;
        TQDBRef engine;
        // When the mailbox cannot be opened, a default record comes back, so the test's
        // comparisons fail instead of the helper stopping.
        if (window_->Data().OpenMailbox(MailboxFile(mailbox), "test", engine)) {
            window_->Data().FetchMessage(*engine, std::string(), 0, true, rec);
            window_->Data().CloseMailbox(engine);
        }
        return rec;
    }
    void FocusFirstRow(int picture) {
        // Select shows the mailbox for that picture; making row 0 current is what lets the reply,
        // redirect and continue-editing commands act on that message.
        Select(picture);
        List()->setCurrentIndex(Model().index(0, 0));
    }

  private slots:
    void init() {
        SetUp();
        // prompter_ lives as long as the test object, so it is reassigned here to drop the answers
        // and questions left by the previous slot.
        prompter_ = ScriptedPrompter(PromptAnswer::No);
    }
    void cleanup() {
        // Tests that reset window_ themselves end with no main window, and CloseAll is skipped for
        // them.
        if (window_) Compositions().CloseAll();
        TearDown();
    }

    void commandsHaveTheirPlaces() {
        OpenMain();
        // Collects action object names so menu and toolbar layouts compare as string lists.
        const auto names = [](const QList<QAction*>& actions) {
            QStringList out;
            for (QAction* a : actions) out.append(a->objectName());
            return out;
        };
        auto* popup = window_->findChild<QMenu*>(QStringLiteral("MessagePopup"));
        // Only the first six popup entries are fixed, in this order; the entries after them are
        // not checked.
        QCOMPARE(names(popup->actions()).mid(0, 6),
                 (QStringList{QStringLiteral("popContinueEditing"), QStringLiteral("popSendNow"),
                              QStringLiteral("mnuReply"), QStringLiteral("mnuForward"),
                              QStringLiteral("mnuEditAsNew"), QStringLiteral("mnuRedirect")}));
        auto* toolbar = window_->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
        QCOMPARE(names(toolbar->actions()).first(), QStringLiteral("mnuNewMessage"));
        QCOMPARE(window_->Actions().Action("mnuReplyQuoted")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    void replyQuotesTheFocusedMessage() {
        // The source has a Reply-To and a CC, so Reply must go to Reply-To alone, while Reply All
        // also adds the sender, the CC and the original recipient.
        cPR3Message source = TestMessage(1, true);
        source.Subject = "Re: Lunch";
        source.ReplyTo = "list@example.org";
        source.CC = "c@example.org";
        Store("Inbox", source);
        IniFile ini(Locations().OptionsFile);
        // The reply format "$FROM wrote:" must come out as "Sender 1 wrote:" above the quoted
        // body.
        WriteOption(ini, opt::ReplyFormat, "$FROM wrote:");
        ini.UpdateFile();
        OpenMain();
        FocusFirstRow(npInbox);
        Trigger("mnuReply");
        TfrmNewMessage* w = Latest();
        QVERIFY(w);
        QCOMPARE(w->edtTo->text(), QStringLiteral("list@example.org"));
        QCOMPARE(w->edtSubject->text(), QStringLiteral("Re: Lunch"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Re: Lunch - Message Composition"));
        // Expected body: two empty lines for the answer, the attribution, then each original line
        // with '>' in front; the cursor starts at position 0, above the quote.
        QCOMPARE(Lines(w->RichEdit),
                 (std::vector<std::string>{"", "", "Sender 1 wrote:", ">Body of message 1"}));
        QCOMPARE(w->RichEdit->textCursor().position(), 0);
        QVERIFY(!w->IsModified());

        Trigger("mnuReplyAll");
        // Reply All order: sender, Reply-To, CC, then the original To, joined by commas with no
        // spaces.
        QCOMPARE(Latest()->edtTo->text(),
                 QStringLiteral("s1@example.org,list@example.org,c@example.org,rcpt1@example.org"));
        Trigger("mnuForward");
        // Forward puts "FW:" in front with no space, even before an existing "Re:".
        QCOMPARE(Latest()->edtSubject->text(), QStringLiteral("FW:Re: Lunch"));
        QCOMPARE(Compositions().OpenWindows().size(), size_t(3));  // each window its own
    }

    void replyAllReachesEveryoneTheMessageWentTo() {
        AddAccount(110, "me", "", 25);  // me@example.org
        TZavMsg msg;
        // The raw headers hold one Cc folded onto a second line and a second Cc header that
        // repeats the sender's address.
        msg.ParseRaw(
            "From: Ann <ann@x.org>\r\nTo: me@example.org, Bob <bob@x.org>\r\n"
            "Cc: c1@x.org,\r\n\tc2@x.org\r\nCc: ann@x.org, c3@x.org\r\nSubject: "
            "Plan\r\n\r\nHi\r\n");
        Store("Inbox", ConvertMessage(std::move(msg), "Test").Record);
        OpenMain();
        FocusFirstRow(npInbox);
        Trigger("mnuReplyAll");
        QVERIFY(Latest());
        QCOMPARE(Latest()->edtTo->text(),
                 QStringLiteral("ann@x.org,c1@x.org,c2@x.org,c3@x.org,\"Bob\" <bob@x.org>"));
    }

    void saveTwiceStoresOneItemAndTheCloseQuestionFollowsChanges() {
        OpenMain();
        Compositions().OpenComposition(cCompositionRequest{});
        TfrmNewMessage* w = Latest();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Message Composition"));
        QTest::keyClicks(w->edtTo, QStringLiteral("bob@example.org"));
        QTest::keyClicks(w->RichEdit, QStringLiteral("Hello"));
        QVERIFY(w->IsModified());
        // Saving twice must rewrite the one stored item, not add a second.
        w->Actions().Action("mnuSave")->trigger();
        w->Actions().Action("mnuSave")->trigger();
        QCOMPARE(ItemCount("Unfinished"), 1);
        QVERIFY(!w->IsModified());
        QCOMPARE(Item("Unfinished").Body, TLineList{"Hello"});
        // The stored item's first header is the X-Mailer-Version line.
        QCOMPARE(Item("Unfinished").Headers.at(0), std::string("X-Mailer-Version: v3.56"));

        // Any change after a save makes the window modified again, so closing asks once more.
        QTest::keyClicks(w->edtSubject, QStringLiteral("x"));
        // Cancel to the close question must keep the window open.
        prompter_.answers = {PromptAnswer::Cancel};
        QVERIFY(!w->close());
        QCOMPARE(prompter_.asked.size(), size_t(1));
        QVERIFY(prompter_.asked[0].starts_with("Close confirmation: "));
        w->Actions().Action("mnuSave")->trigger();
        QVERIFY(w->close());  // saved: no question
        QCOMPARE(prompter_.asked.size(), size_t(1));
        QCOMPARE(ItemCount("Unfinished"), 1);
    }

    void toolbarOffersEveryEditCommandOnTheFocusedField() {
        OpenMain();
        Compositions().OpenComposition(cCompositionRequest{});
        TfrmNewMessage* w = Latest();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto* toolbar = w->findChild<QToolBar*>(QStringLiteral("CompositionToolbar"));
        QStringList texts;
        // Keeps only the actions whose text starts with '&', the labels of the five edit commands
        // expected below.
        for (QAction* a : toolbar->actions()) {
            if (a->text().startsWith(QLatin1Char('&'))) texts << a->text();
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("&Undo"), QStringLiteral("&Cut"),
                                     QStringLiteral("&Copy"), QStringLiteral("&Paste"),
                                     QStringLiteral("&Select all")}));
        // Finds the toolbar button for an action and clicks it the way a user would, so the
        // command acts on whichever field has the focus.
        const auto button = [toolbar, w](const char* name) {
            return qobject_cast<QAbstractButton*>(
                toolbar->widgetForAction(w->Actions().Action(name)));
        };
        w->activateWindow();
        w->edtSubject->setFocus();
        QTRY_VERIFY(w->edtSubject->hasFocus());
        QTest::keyClicks(w->edtSubject, QStringLiteral("Plans"));
        button("mnuSelectAll")->click();
        QCOMPARE(w->edtSubject->selectedText(), QStringLiteral("Plans"));
        w->RichEdit->setFocus();
        QTRY_VERIFY(w->RichEdit->hasFocus());
        w->RichEdit->insertPlainText(QStringLiteral("Hi"));
        // Undo acts on the focused body and takes back only the text inserted there; the Subject
        // keeps "Plans".
        button("mnuUndo")->click();
        QCOMPARE(w->RichEdit->toPlainText(), QString());
        QCOMPARE(w->edtSubject->text(), QStringLiteral("Plans"));
    }

    void anOpenCompositionIsKeptInUnfinishedAndSaidRecoveredAfterACrash() {
        OpenMain();
        Compositions().OpenComposition(cCompositionRequest{});
        TfrmNewMessage* w = Latest();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->tmrAutoSave->interval(), 30000);
        QVERIFY(!w->tmrAutoSave->isActive());  // nothing typed, nothing to keep
        // A short interval lets the test see the timer's save without waiting thirty seconds.
        w->tmrAutoSave->setInterval(20);
        w->edtSubject->setText(QStringLiteral("Plans"));
        // The first change starts the auto-save timer.
        QVERIFY(w->tmrAutoSave->isActive());
        QTest::keyClicks(w->RichEdit, QStringLiteral("Draft"));
        QTRY_COMPARE(ItemCount("Unfinished"), 1);
        QCOMPARE(Item("Unfinished").Body, TLineList{"Draft"});
        // Auto-saving asks nothing, although Save with an empty To asks "No destination".
        QVERIFY(prompter_.asked.empty());  // never asks, not even for an empty To
        QVERIFY(w->IsModified());          // the user has still not saved it
        // Losing the focus keeps what came since, in the same item.
        w->tmrAutoSave->setInterval(60000);
        QTest::keyClicks(w->RichEdit, QStringLiteral(" two"));
        // Sending WindowDeactivate directly acts as the window losing the focus.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(w, &deactivate);
        QCOMPARE(ItemCount("Unfinished"), 1);
        QCOMPARE(Item("Unfinished").Body, TLineList{"Draft two"});

        // Destroying the program with the window still open must close no window and ask nothing,
        // and must leave no composition widget behind.
        window_.reset();  // the program ends with the window open: no close, no question
        QCOMPARE(CompositionWindowsLeft(), 0);
        OpenMain();
        QCOMPARE(ItemCount("Unfinished"), 1);
        // The next start asks once, with "Recovered messages: " and the item's subject on a line
        // of its own.
        QTRY_COMPARE(prompter_.asked.size(), size_t(1));
        QVERIFY(prompter_.asked[0].starts_with("Recovered messages: "));
        QVERIFY(prompter_.asked[0].find("\nPlans") != std::string::npos);
        window_.reset();
        // A third start asks nothing more; the short wait gives a late question time to arrive,
        // and `asked` still holds the single earlier one.
        OpenMain();  // said once
        QTest::qWait(50);
        QCOMPARE(prompter_.asked.size(), size_t(1));
    }

    void anAutoSavedDraftGoesWhenSentOrDiscarded() {
        cPR3Message draft = TestMessage(2, true);
        draft.Subject = "Draft";
        Store("Unfinished", draft);
        OpenMain();
        // Shortens the interval, types, and waits until the timer stops, which means the auto-save
        // has run.
        const auto autoSaved = [this](TfrmNewMessage* w, const QString& typed) {
            w->tmrAutoSave->setInterval(20);
            QTest::keyClicks(w->RichEdit, typed);
            QTRY_VERIFY(!w->tmrAutoSave->isActive());
        };
        // A new message: "No" on closing takes the auto-saved item away again.
        Compositions().OpenComposition(cCompositionRequest{});
        autoSaved(Latest(), QStringLiteral("Scrap"));
        // The auto-save added a second Unfinished item next to the stored draft; answering No on
        // close removes it again.
        QCOMPARE(ItemCount("Unfinished"), 2);
        prompter_.answers = {PromptAnswer::No};
        QVERIFY(Latest()->close());
        QCOMPARE(ItemCount("Unfinished"), 1);
        // A draft opened again: "No" gives it back what it held.
        FocusFirstRow(npUnfinished);
        Trigger("popContinueEditing");
        autoSaved(Latest(), QStringLiteral("Changed "));
        // Typing lands at the start of the reopened body, so the auto-saved body becomes "Changed
        // Body of message 2".
        QCOMPARE(Item("Unfinished").Body, TLineList{"Changed Body of message 2"});
        prompter_.answers = {PromptAnswer::No};
        QVERIFY(Latest()->close());
        QCOMPARE(ItemCount("Unfinished"), 1);
        // After No, the draft holds its old body again.
        QCOMPARE(Item("Unfinished").Body, draft.Body);
        // Sent (later): the auto-saved item moves to "Unsent", none stays behind.
        Compositions().OpenComposition(cCompositionRequest{});
        Latest()->edtTo->setText(QStringLiteral("bob@example.org"));
        autoSaved(Latest(), QStringLiteral("Off it goes"));
        QCOMPARE(ItemCount("Unfinished"), 2);
        // Sending later moves the auto-saved item to Unsent and leaves only the first draft in
        // Unfinished.
        Latest()->SendLater();
        QCOMPARE(ItemCount("Unfinished"), 1);
        QCOMPARE(ItemCount("Unsent"), 1);
        QCOMPARE(Item("Unsent").Body, TLineList{"Off it goes"});
        QVERIFY(TakeRecoveredDrafts(DraftMarksFile()).empty());  // every window closed
    }

    void emptyToAsksAndAFailedStoreKeepsTheText() {
        OpenMain();
        Compositions().OpenComposition(cCompositionRequest{});
        TfrmNewMessage* w = Latest();
        QTest::keyClicks(w->RichEdit, QStringLiteral("Keep me"));
        // With To empty, Save asks "No destination"; the prompter's default No cancels the save.
        w->Save();  // the "No destination" question answered No
        QCOMPARE(ItemCount("Unfinished"), 0);
        QVERIFY(prompter_.asked.at(0).starts_with("No destination: "));

        w->edtTo->setText(QStringLiteral("bob@example.org"));
        const std::string unfinished = MailboxFile("Unfinished");
        std::filesystem::remove(unfinished);
        // A directory at the mailbox path makes storing fail.
        std::filesystem::create_directory(unfinished);  // no mailbox can be opened there
        // A failed store returns false, reports a text through sink_ and leaves the window
        // modified.
        QVERIFY(!w->StoreComposition(false));
        QVERIFY(!sink_->texts.empty());
        sink_->texts.clear();
        QVERIFY(w->IsModified());
        // Yes to the close question tries to save again; that save fails, so the close is refused.
        prompter_.answers = {PromptAnswer::Yes};  // save: fails again, the window stays
        QVERIFY(!w->close());
        sink_->texts.clear();
        // Once the directory is gone, the next save succeeds, the window closes and the item holds
        // the typed text.
        std::filesystem::remove(unfinished);
        prompter_.answers = {PromptAnswer::Yes};
        QVERIFY(w->close());
        QCOMPARE(Item("Unfinished").Body, TLineList{"Keep me"});
    }

    void continueEditingRewritesTheItem() {
        cPR3Message draft = TestMessage(2, true);
        draft.Subject = "Draft";
        Store("Unfinished", draft);
        OpenMain();
        FocusFirstRow(npUnfinished);
        Trigger("popContinueEditing");
        TfrmNewMessage* w = Latest();
        QVERIFY(w);
        QCOMPARE(w->edtSubject->text(), QStringLiteral("Draft"));
        // The window knows it came from a mailbox, so storing it again rewrites that item and the
        // count stays 1.
        QVERIFY(w->Stored().StoredInMailbox);
        w->edtSubject->setText(QStringLiteral("Draft 2"));
        QVERIFY(w->StoreComposition(false));
        QCOMPARE(ItemCount("Unfinished"), 1);
        QCOMPARE(Item("Unfinished").Subject, std::string("Draft 2"));

        // StoreComposition(true) stores to Unsent and false to Unfinished; the edited-as-new copy
        // goes to Unsent and the draft stays the only Unfinished item.
        Trigger("mnuEditAsNew");  // a new item; the source is never touched
        Latest()->edtSubject->setText(QStringLiteral("Copy"));
        QVERIFY(Latest()->StoreComposition(true));
        QCOMPARE(ItemCount("Unfinished"), 1);
        QCOMPARE(ItemCount("Unsent"), 1);
    }

    void templateFocusAndMailtoLink() {
        OpenMain();
        cTemplate t;
        t.Name = "Weekly";
        t.To = "team@example.org";
        t.Subject = "Week";
        // FocusedItem 1 must put the focus in the Subject field when the template opens.
        t.FocusedItem = 1;
        cTemplates templates(Locations().TemplatesFile);
        QVERIFY(templates.WriteTemplate(t));
        Compositions().OpenComposition(*templates.LaunchTemplate("Weekly"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Latest()->edtSubject));
        QCOMPARE(Latest()->edtTo->text(), QStringLiteral("team@example.org"));

        // The link's subject is percent-decoded as UTF-8, cc fills the CC field, and the encoded
        // CR LF in the body splits it into two lines.
        Compositions().OpenMailtoLink(
            QStringLiteral("mailto:ann@example.org?subject=Caf%C3%A9&cc=c@x.org&body=a%0D%0Ab"));
        QCOMPARE(Latest()->edtSubject->text(), QStringLiteral("Café"));
        QCOMPARE(Latest()->edtCC->text(), QStringLiteral("c@x.org"));
        QCOMPARE(Lines(Latest()->RichEdit), (std::vector<std::string>{"a", "b"}));
    }

    void completesTheAddressBeingTyped() {
        QVERIFY(AddContactDirect(Locations().ContactsFile, "Support Desk", "help@example.org",
                                 prompter_));
        OpenMain();
        Compositions().OpenComposition(cCompositionRequest{});
        TfrmNewMessage* w = Latest();
        // Completion is tested only after the window has loaded the contacts.
        QTRY_VERIFY(w->AddressesLoaded());
        w->edtTo->setFocus();
        QTRY_VERIFY(w->edtTo->hasFocus());
        // After the last comma, "su" matches "Support Desk". The window fills in the whole contact
        // with the untyped rest selected, takes the match's capital S, and drops the space after
        // the comma.
        QTest::keyClicks(w->edtTo, QStringLiteral("Ann, su"));
        QTRY_COMPARE(w->edtTo->text(), QStringLiteral("Ann,Support Desk <help@example.org>"));
        QCOMPARE(w->edtTo->selectedText(), QStringLiteral("pport Desk <help@example.org>"));
        // Backspace removes only the selected completion; the wait gives a delayed completion time
        // to show if one started.
        QTest::keyClick(w->edtTo, Qt::Key_Backspace);  // never starts completion
        QTest::qWait(400);
        QCOMPARE(w->edtTo->text(), QStringLiteral("Ann,Su"));  // the selection went, nothing came
    }

    void panesAttachmentsAndVanishedFiles() {
        OpenMain();
        Compositions().OpenComposition(cCompositionRequest{});
        TfrmNewMessage* w = Latest();
        // Turning the CC field off hides its pane and saves the option as false, so the next
        // window opens without it too.
        w->Actions().Action("mnuCCField")->trigger();
        QVERIFY(!w->pnlCCContainer->isVisible());
        QCOMPARE(ReadOption(opt::MsgCompCCField), false);
        Compositions().OpenComposition(cCompositionRequest{});
        QVERIFY(!Latest()->pnlCCContainer->isVisible());

        const std::string file = dir_->file("notes.txt");
        WriteTestFile(file, "x");
        w->edtTo->setText(QStringLiteral("bob@example.org"));
        w->AddAttachment(file);
        QVERIFY(w->AttachmentPanel->isVisible());
        // Deleting the attached file before Send Now must give one report naming the file; nothing
        // goes to Unsent and the window stays open.
        std::filesystem::remove(file);
        w->SendNow();
        QCOMPARE(sink_->texts.size(), size_t(1));
        QVERIFY(sink_->texts[0].find("notes.txt") != std::string::npos);
        sink_->texts.clear();
        QCOMPARE(ItemCount("Unsent"), 0);
        QVERIFY(w->isVisible());
        w->lstAttachments->item(0)->setSelected(true);
        // Delete removes the selected attachment, and an empty list hides the attachment panel.
        QTest::keyClick(w->lstAttachments, Qt::Key_Delete);
        QVERIFY(w->AttachmentPaths().empty());
        QVERIFY(!w->AttachmentPanel->isVisible());
    }

    void anAttachmentNoProgramCanOpenIsSaidSo() {
        StandInOpener opener;
        // The opener runs a command that exits with status 3; the window must report that no
        // program can open the file, at the start of the text.
        opener.Runs("exit 3");
        OpenMain();
        Compositions().OpenComposition(cCompositionRequest{});
        TfrmNewMessage* w = Latest();
        const std::string file = dir_->file("plan.xyz");
        WriteTestFile(file, "x");
        w->AddAttachment(file);
        w->lstAttachments->setCurrentRow(0);
        w->Actions().Action("popOpenAttachment")->trigger();
        QTRY_COMPARE(sink_->texts.size(), size_t(1));
        QVERIFY2(sink_->texts[0].find("No program to open 'plan.xyz'") == 0,
                 sink_->texts[0].c_str());
        sink_->texts.clear();
    }

    void redirectKeepsEverythingButTheRecipients() {
        cPR3Message source = TestMessage(3, true);
        source.CC = "c@example.org";
        // The headers hold an mbox "From " line, a folded Received and an X-Original line; only
        // X-Original may remain on the redirected copy.
        source.Headers = {"From s3@example.org Tue May 10 12:34:56 2005", "Received: by mx",
                          "\tid 7", "X-Original: yes"};
        Store("Inbox", source);
        OpenMain();
        FocusFirstRow(npInbox);
        // The redirect dialog is modal and Trigger blocks until it closes, so the script runs from
        // a zero-delay timer inside that modal loop.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TfrmRedirectEmail*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Put in Unsent stays disabled until an address is typed.
            QVERIFY(!dialog->btnPutInUnsent->isEnabled());
            dialog->edtName->setText(QStringLiteral("new@example.org"));
            dialog->btnPutInUnsent->click();
        });
        Trigger("mnuRedirect");
        // When the dialog has closed, Unsent holds a copy in which only the recipients differ.
        const cPR3Message rec = Item("Unsent");
        QCOMPARE(rec.SendTo, std::string("new@example.org"));
        QCOMPARE(rec.CC, source.CC);
        QCOMPARE(rec.From, source.From);
        QCOMPARE(rec.Subject, source.Subject);
        QCOMPARE(rec.Body, source.Body);
        QCOMPARE(rec.Headers, TLineList{"X-Original: yes"});  // no account: no Resent- fields
        QCOMPARE(rec.Date, source.Date);
    }

    void sendNowDeliversUtf8AndFilesInSentItems() {
        SmtpServerFixture server;
        AddAccount(110, "me", "", server.Port());
        OpenMain();
        Compositions().OpenComposition(cCompositionRequest{});
        TfrmNewMessage* w = Latest();
        // The To text holds a line break and a Bcc line; the sent data must contain no Bcc header,
        // and each envelope recipient must be bob or eve.
        w->edtTo->setText(QStringLiteral("bob@example.org\r\nBcc: eve@example.org"));
        w->edtSubject->setText(QStringLiteral("Grüße – 東京"));
        w->RichEdit->setPlainText(QStringLiteral("Здравствуйте\nœuvre"));
        w->Actions().Action("mnuSendNow")->trigger();
        // Delivery to the test server runs asynchronously, so a long timeout is allowed.
        QTRY_COMPARE_WITH_TIMEOUT(server.Received().size(), size_t(1), 20000);
        const SmtpServerFixture::Stored stored = server.Received()[0];
        QVERIFY(stored.data.find("\r\nBcc:") == std::string::npos);
        for (const std::string& to : stored.rcptTos) {
            QVERIFY2(to == "bob@example.org" || to == "eve@example.org", to.c_str());
        }
        // After sending, a copy goes to Sent Items and none stays in Unsent.
        QTRY_COMPARE_WITH_TIMEOUT(ItemCount("Sent Items"), 1, 20000);
        QCOMPARE(ItemCount("Unsent"), 0);
        // What the server received reads back as it was typed.
        TZavMsg parsed;
        parsed.ParseRaw(stored.data);
        // Parsing the received data again checks that the UTF-8 subject and body lines come back
        // as typed.
        QCOMPARE(QString::fromStdString(parsed.Subject), QStringLiteral("Grüße – 東京"));
        QCOMPARE(parsed.Text.at(0), std::string("Здравствуйте"));
        QCOMPARE(parsed.Text.at(1), std::string("œuvre"));
        QVERIFY(Compositions().OpenWindows().empty());
    }

    void closingTheMainWindowAsksEachComposition() {
        OpenMain();
        Compositions().OpenComposition(cCompositionRequest{});
        Compositions().OpenComposition(cCompositionRequest{});
        for (TfrmNewMessage* w : Compositions().OpenWindows())
            QTest::keyClicks(w->RichEdit, QStringLiteral("x"));
        // Both windows are modified. No closes the first without saving; Cancel on the second
        // stops the main window from closing and leaves one composition open.
        prompter_.answers = {PromptAnswer::No, PromptAnswer::Cancel};
        QVERIFY(!window_->close());
        QCOMPARE(Compositions().OpenWindows().size(), size_t(1));
        // The second attempt asks only the remaining window, so three questions are asked in all.
        prompter_.answers = {PromptAnswer::No};
        QVERIFY(window_->close());
        QVERIFY(Compositions().OpenWindows().empty());
        QCOMPARE(prompter_.asked.size(), size_t(3));
    }
};

// The moc output is included here because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ComposeWindowTest)
#include "ComposeWindowTest.moc"
