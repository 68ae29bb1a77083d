// The rules windows and rule editors: reordering at the ends of the list, the editor's
// criteria and options, and rules made from a message or a contact.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

#include "rules/IncomingRules.h"
#include "rules/OutgoingRules.h"
#include "ui/MainWindowFixture.h"
#include "ui/rules/RuleDialogs.h"
#include "ui/rules/RulesWindows.h"
#include "ui/widgets/UiText.h"

namespace {

// Runs `act` on the modal dialog of type Dialog once it is shown; any other modal dialog
// is rejected, so a test never hangs on a window it did not expect.
template <class Dialog>
void OnModal(std::function<void(Dialog&)> act, bool& ran) {
    // Cleared first so that a true left by an earlier call cannot let the caller's QVERIFY(ran)
    // pass when this dialog never comes.
    ran = false;
    // A zero-time single shot runs only once the event loop turns, which here happens inside the
    // modal loop that the next click starts, so OnModal must be called before that click.
    QTimer::singleShot(0, [act, &ran] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<Dialog*>(modal)) {
            ran = true;
            act(*d);
            if (d->isVisible()) d->reject();  // a failed check leaves the dialog open
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            // Rejecting any other dialog ends its modal loop, so the click that opened it returns
            // instead of hanging.
            other->reject();
        }
    });
}

cIncomingRule IgnoreRule(const char* criteria) {
    cIncomingRule r;
    r.Criteria = criteria;
    r.ActionType = iaIgnore;
    return r;
}

QStringList Lines(const QTreeWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.topLevelItemCount(); ++i) lines.append(list.topLevelItem(i)->text(0));
    return lines;
}

// Expected list line for a rule from IgnoreRule, for example Sentence("a") gives "If the SUBJECT
// is a then Ignore message".
QString Sentence(const char* criteria) {
    return QStringLiteral("If the SUBJECT is %1 then Ignore message").arg(QLatin1String(criteria));
}

}  // namespace

// init and cleanup wrap each slot, so every test starts on a freshly set-up fixture.
class RulesWindowsTest : public QObject, protected MainWindowFixture {
    Q_OBJECT
  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // Trace: a,b,c with focus 0. Up on the first rule changes nothing, and Down on the last keeps
    // focus 2. Down on b gives a,c,b, with focus following b to 2. Two Ups bring b to the top,
    // giving b,a,c and focus 0.
    void arrowsStopAtTheEndsOfTheListAndTheFileFollows() {
        for (const char* c : {"a", "b", "c"}) IncomingRules().Add(IgnoreRule(c));
        IncomingRules().Load();
        TfrmIncomingRules window(TRulePlace{});
        QCOMPARE(window.windowTitle(), QStringLiteral("Incoming rules"));
        QCOMPARE(window.FocusedRule(), 0);
        window.btnMoveUp->click();
        QCOMPARE(Lines(*window.RulesList),
                 (QStringList{Sentence("a"), Sentence("b"), Sentence("c")}));
        window.RulesList->setCurrentItem(window.RulesList->topLevelItem(2));
        window.btnMoveDown->click();
        QCOMPARE(window.FocusedRule(), 2);
        window.RulesList->setCurrentItem(window.RulesList->topLevelItem(1));
        window.btnMoveDown->click();
        QCOMPARE(window.FocusedRule(), 2);
        QCOMPARE(Lines(*window.RulesList),
                 (QStringList{Sentence("a"), Sentence("c"), Sentence("b")}));
        window.btnMoveUp->click();
        window.btnMoveUp->click();
        QCOMPARE(window.FocusedRule(), 0);
        // A list read afresh from the rules file shows that each move was saved, not only redrawn.
        cIncomingRuleList reread(Locations().IncomingRulesFile);
        reread.Load();
        QCOMPARE(
            QString::fromStdString(reread[0].Criteria + reread[1].Criteria + reread[2].Criteria),
            QStringLiteral("bac"));

        // A deletion fills the list anew, focused on its first line.
        window.RulesList->setCurrentItem(window.RulesList->topLevelItem(2));
        // With b,a,c, index 2 is c. Once it is gone the focus is 0, so the next two clicks delete
        // b and then a.
        window.btnDelete->click();
        QCOMPARE(window.FocusedRule(), 0);
        window.btnDelete->click();
        window.btnDelete->click();
        QCOMPARE(window.RulesList->topLevelItemCount(), 0);
        // With no rule left, each button that needs a selected rule must be disabled; the object
        // name tells which one failed.
        for (QPushButton* b :
             {window.btnProperties, window.btnDelete, window.btnMoveUp, window.btnMoveDown}) {
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        }
    }

    // The editor opens with the defaults checked below. Typing "report" and choosing Copy gives
    // one line naming 'Sent Items', and Properties reopens that same rule.
    void newAndPropertiesGoThroughTheEditor() {
        Open();
        TfrmOutgoingRules window(window_->RulePlace());
        bool ran = false;
        OnModal<TfrmOutgoingRule>(
            [](TfrmOutgoingRule& e) {
                QCOMPARE(e.windowTitle(), QStringLiteral("Outgoing rule properties"));
                QCOMPARE(e.cboCriteriaField->currentText(), QStringLiteral("Subject"));
                QCOMPARE(e.cboSearchType->currentText(), QStringLiteral("Contains"));
                QCOMPARE(e.edtCriteria->text(), QString());
                QVERIFY(e.optMoveTo->isChecked());
                QCOMPARE(e.edtMoveCopyTo->text(), QStringLiteral("Sent Items"));
                QTest::keyClicks(e.edtCriteria, QStringLiteral("report"));
                e.optCopyTo->setChecked(true);
                e.btnOK->click();
            },
            ran);
        window.btnNew->click();
        QVERIFY(ran);
        QCOMPARE(Lines(*window.RulesList),
                 QStringList{QStringLiteral(
                     "If the SUBJECT contains report then COPY to folder 'Sent Items'")});
        OnModal<TfrmOutgoingRule>(
            [](TfrmOutgoingRule& e) {
                QVERIFY(e.optCopyTo->isChecked());
                QTest::keyClick(e.cboSearchType, Qt::Key_Up);  // "Is not"
                e.btnOK->click();
            },
            ran);
        // Properties edits the only rule, and OK writes back to the shared OutgoingRules() list.
        window.btnProperties->click();
        QVERIFY(ran);
        QCOMPARE(OutgoingRules()[0].CriteriaType, ctIsNot);
        // The folder shows as "Sent Items" in the editor but is kept with the .prm suffix in the
        // rule.
        QCOMPARE(OutgoingRules()[0].MoveDestination, std::string("Sent Items.prm"));
    }

    // Suggestions fill the criteria only until the user types. The fresh editor follows the field
    // from "Hello" to "Ann", then keeps "Ann!" instead of "ann@x". An editor loaded with a rule
    // keeps "kept" whatever field is chosen.
    void editingARuleNeverReplacesTypedCriteria() {
        // As the checks show, the first value goes with Author, the second with the starting field
        // and the last with Author's address.
        cRuleSuggestions suggestions{"Ann", "Hello", "", "", "", "", "", "ann@x"};
        TfrmIncomingRule fresh(TRulePlace{});
        fresh.SetSuggestions(suggestions);
        fresh.show();
        QCOMPARE(fresh.edtCriteria->text(), QStringLiteral("Hello"));
        QTest::keyClick(fresh.cboCriteriaField, Qt::Key_Up);  // "Author"
        QCOMPARE(fresh.edtCriteria->text(), QStringLiteral("Ann"));
        QTest::keyClicks(fresh.edtCriteria, QStringLiteral("!"));
        QTest::keyClick(fresh.cboCriteriaField, Qt::Key_End);  // "Author's address"
        QCOMPARE(fresh.cboCriteriaField->currentText(), QStringLiteral("Author's address"));
        QCOMPARE(fresh.edtCriteria->text(), QStringLiteral("Ann!"));

        TfrmIncomingRule existing(TRulePlace{});
        existing.SetSuggestions(suggestions);
        cIncomingRule rule = IgnoreRule("kept");
        rule.CriteriaField = cfBody;
        // Loaded criteria count as typed, so the field change below must not replace them with a
        // suggestion.
        existing.Load(rule);
        existing.show();
        QTest::keyClick(existing.cboCriteriaField, Qt::Key_Home);
        QCOMPARE(existing.edtCriteria->text(), QStringLiteral("kept"));
        // After loading an iaIgnore rule, optKeepOnServer is the checked option.
        QVERIFY(existing.optKeepOnServer->isChecked());
        QCOMPARE(existing.Read().CriteriaField, int{cfAuthor});
        QCOMPARE(existing.Read().Criteria, std::string("kept"));
    }

    // Choosing a file both stores the path and checks the play-sound option, so Read reports the
    // sound action without a separate click; each editor uses its own action constant.
    void choosingASoundSelectsPlayASound() {
        TfrmIncomingRule incoming(TRulePlace{});
        incoming.ChooseSoundFile(QStringLiteral("/snd/ding.wav"));
        QVERIFY(incoming.optPlaySound->isChecked());
        QCOMPARE(incoming.Read().ActionType, int{iaPlaySound});
        QCOMPARE(incoming.Read().SoundFile, std::string("/snd/ding.wav"));
        TfrmOutgoingRule outgoing(TRulePlace{});
        outgoing.ChooseSoundFile(QStringLiteral("/snd/sent.wav"));
        QVERIFY(outgoing.optPlaySound->isChecked());
        QCOMPARE(outgoing.Read().ActionType, int{oaPlaySound});
    }

    // The editor starts from the focused message: its subject first, then its author and address
    // as the field changes, with the download folder set to the shown folder. OK saves a rule on
    // the address.
    void aRuleFromTheFocusedMessageFillsItsSender() {
        Store("Inbox", 1, true);
        Open();
        Select(npInbox);
        List()->setCurrentIndex(Model().index(0, 0));
        bool ran = false;
        OnModal<TfrmIncomingRule>(
            [](TfrmIncomingRule& e) {
                QCOMPARE(e.edtCriteria->text(), QStringLiteral("Subject 0"));
                QTest::keyClick(e.cboCriteriaField, Qt::Key_Home);
                QCOMPARE(e.edtCriteria->text(), QStringLiteral("Sender 0"));
                QTest::keyClick(e.cboCriteriaField, Qt::Key_End);
                QCOMPARE(e.edtCriteria->text(), QStringLiteral("s0@example.org"));
                QCOMPARE(e.edtDownloadTo->text(), QStringLiteral("Inbox"));
                e.btnOK->click();
            },
            ran);
        window_->Actions().Action("mnuCreateIncomingRule")->trigger();
        QVERIFY(ran);
        cIncomingRuleList reread(Locations().IncomingRulesFile);
        reread.Load();
        QCOMPARE(reread.Count(), size_t{1});
        QCOMPARE(reread[0].Criteria, std::string("s0@example.org"));
        QCOMPARE(reread[0].CriteriaField, int{cfAuthorAddress});
        QCOMPARE(reread[0].DownloadDestination, std::string("Inbox.prm"));

        // From a contact only the address is known, so it goes under Author. Cancel leaves the
        // file with the one rule saved above.
        OnModal<TfrmIncomingRule>(
            [](TfrmIncomingRule& e) {
                QCOMPARE(e.cboCriteriaField->currentText(), QStringLiteral("Author"));
                QCOMPARE(e.edtCriteria->text(), QStringLiteral("bob@example.org"));
                e.btnCancel->click();
            },
            ran);
        CreateRuleFromContact(window_->RulePlace(), window_.get(), "bob@example.org");
        QVERIFY(ran);
        reread.Load();
        QCOMPARE(reread.Count(), size_t{1});
    }
};

QTEST_MAIN(RulesWindowsTest)
#include "RulesWindowsTest.moc"
