// The options dialog over the key table: every key shown and written through its control,
// the dialog defaults for missing keys, and the main window following a change at once.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include "app/OptionsDialogData.h"
#include "app/ProgramTitle.h"
#include "app/Version.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompter.h"
#include "ui/MainWindowFixture.h"
#include "ui/main/MainOptionsCommands.h"
#include "ui/options/Restart.h"
#include "ui/options/TfrmOptions.h"
#include "ui/widgets/TfrmAbout.h"
#include "ui/widgets/UiText.h"

namespace {

// What the dialog shows for a key missing from the file.
OptionValue DialogDefault(const OptionsDialogKey& row) {
    if (const auto* b = std::get_if<const BoolOption*>(&row.option)) return (*b)->dialogDef;
    if (const auto* i = std::get_if<const IntOption*>(&row.option)) return (*i)->def;
    if (std::string(row.Key()) == "Mail") return Locations().MailDir;
    if (std::string(row.Key()) == "Attachments") return Locations().AttachmentsDir;
    if (std::string(row.Key()) == "Contacts") return Locations().ContactsDir;
    // Any other key must be a string option; std::get throws if it is not.
    return std::string(std::get<const StringOption*>(row.option)->def);
}

// A value other than the dialog default; texts keep blanks at both ends, folders (which OK
// makes) lie in the test's folder and end in a blank.
OptionValue OtherValue(const OptionsDialogKey& row) {
    // An int key gets min, unless def equals min, in which case it gets min + 1. For example, def
    // 5 and min 1 give 1, and def 1 and min 1 give 2.
    if (const auto* b = std::get_if<const BoolOption*>(&row.option)) return !(*b)->dialogDef;
    if (const auto* i = std::get_if<const IntOption*>(&row.option)) {
        return (*i)->def == (*i)->min ? (*i)->min + 1 : (*i)->min;
    }
    if (row.kind == OptionControl::Folder) {
        // Folder values lie under AppDir and end in a blank, so the folders that OK creates stay
        // inside the test's folder.
        return Locations().AppDir + "typed " + std::string(row.control) + " ";
    }
    // The blanks at both ends show whether the dialog trims what was typed.
    return " typed " + std::string(row.control) + " ";
}

// The control's value, read and set the way a user sees and changes it.
OptionValue Shown(const QWidget& dialog, const OptionsDialogKey& row) {
    // The control is found by the name in row.control, and it is read according to its widget
    // type.
    QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(row.control));
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked();
    // For a combo box, index 1 stands for true.
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex() == 1;
    if (auto* s = qobject_cast<QSpinBox*>(w)) return s->value();
    // Anything else is taken to be a line edit; if the cast fails, the pointer is null.
    return ToStd(qobject_cast<QLineEdit*>(w)->text());
}

void Change(QWidget& dialog, const OptionsDialogKey& row, const OptionValue& value) {
    QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(row.control));
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // Using click() rather than setChecked() fires the button's click signals, as a user's
        // click would.
        if (b->isChecked() != std::get<bool>(value)) b->click();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setCurrentIndex(std::get<bool>(value) ? 1 : 0);
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        s->setValue(std::get<int>(value));
    } else {
        auto* edit = qobject_cast<QLineEdit*>(w);
        edit->setEnabled(true);  // the browser edit waits for its check box
        edit->setText(ToQ(std::get<std::string>(value)));
    }
}

// Reads the file back through the dialog data's own loader, with the current locations.
TOptionsDialogData Stored() {
    TOptionsDialogData data;
    data.Load(IniFile(Locations().OptionsFile), Locations());
    return data;
}

// Turns a value into text for failure messages; strings are put in quotes so blanks at the ends
// show.
std::string Describe(const OptionValue& v) {
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    return "\"" + std::get<std::string>(v) + "\"";
}

}  // namespace

class OptionsDialogTest : public QObject, protected MainWindowFixture {
    Q_OBJECT
  private slots:
    // Any restart request is cleared before and after each test so that one test's request does
    // not reach the next.
    void init() {
        SetUp();
        RequestRestart(false);
    }
    void cleanup() {
        RequestRestart(false);
        TearDown();
    }

    void missingKeysShowTheDialogDefaultsAndOkWritesThem() {
        // An empty options file, so every key is missing.
        WriteTestFile(Locations().OptionsFile, "");
        ScriptedPrompter prompter;
        TfrmOptions dialog(prompter);
        for (const OptionsDialogKey& row : OptionsDialogKeys()) {
            QVERIFY2(Shown(dialog, row) == DialogDefault(row),
                     (std::string(row.control) + " shows " + Describe(Shown(dialog, row))).c_str());
        }
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const IniFile ini(Locations().OptionsFile);
        const TOptionsDialogData stored = Stored();
        for (const OptionsDialogKey& row : OptionsDialogKeys()) {
            // After OK, every key is present in the file and loads back as its dialog default.
            QVERIFY2(ini.ValueExists(row.Section(), row.Key()), row.Key());
            QVERIFY2(stored.Get(row.control) == DialogDefault(row), row.control);
        }
        // Opening the dialog and pressing OK changes nothing the program does: every box
        // showed, and OK wrote, what ran without the key.
        for (const OptionsDialogKey& row : OptionsDialogKeys()) {
            if (const auto* b = std::get_if<const BoolOption*>(&row.option)) {
                // For every bool key, the value OK wrote equals the def the program uses when the
                // key is missing.
                QVERIFY2(ReadOption(ini, **b) == (*b)->def, row.control);
            }
        }
        QCOMPARE(ReadOption(ini, opt::VerifyMail), true);
        QCOMPARE(ReadOption(ini, opt::SendMailAfterFetch), false);
        // No prompt is shown in this path.
        QVERIFY(prompter.asked.empty());
    }

    void everyKeyRoundTripsThroughItsControl() {
        WriteTestFile(Locations().OptionsFile, "");
        ScriptedPrompter prompter;
        {
            TfrmOptions dialog(prompter);
            for (const OptionsDialogKey& row : OptionsDialogKeys()) {
                Change(dialog, row, OtherValue(row));
            }
            dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        const TOptionsDialogData stored = Stored();
        TfrmOptions again(prompter);
        for (const OptionsDialogKey& row : OptionsDialogKeys()) {
            QVERIFY2(stored.Get(row.control) == OtherValue(row),
                     (std::string(row.control) + " stored " + Describe(stored.Get(row.control)))
                         .c_str());
            QVERIFY2(Shown(again, row) == OtherValue(row), row.control);
        }
    }

    void cancelWritesNothing() {
        // This snapshot includes the options that SetUp wrote.
        const std::string before = ReadWholeFile(Locations().OptionsFile);
        ScriptedPrompter prompter;
        TfrmOptions dialog(prompter);
        for (const OptionsDialogKey& row : OptionsDialogKeys())
            Change(dialog, row, OtherValue(row));
        dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        QCOMPARE(ReadWholeFile(Locations().OptionsFile), before);
    }

    void aStartupPromptWithoutPasswordKeepsTheDialogOpen() {
        const std::string before = ReadWholeFile(Locations().OptionsFile);
        // The prompter answers Ok to the warning about the missing password.
        ScriptedPrompter prompter(PromptAnswer::Ok);
        TfrmOptions dialog(prompter);
        // Turns on the startup password prompt while the password edit is left empty.
        dialog.findChild<QAbstractButton*>(QStringLiteral("chkPromptStartupPwd"))->click();
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        QCOMPARE(prompter.asked.size(), size_t(1));
        // The first OK asks once, leaves the dialog not accepted and leaves the file untouched.
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(ReadWholeFile(Locations().OptionsFile), before);
        // Once a password is given, OK accepts and the option is written.
        dialog.findChild<QLineEdit*>(QStringLiteral("edtStartupPwd"))->setText(QStringLiteral("s"));
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(ReadOption(opt::PromptStartupPwd));
    }

    void okWithoutAChangeKeepsThePeriodicCheckRunning() {
        {
            IniFile ini(Locations().OptionsFile);
            ini.DeleteKey(opt::kOptions, "VerifyMail");
            ini.UpdateFile();
        }
        Open();
        auto* timer = window_->findChild<QTimer*>(QStringLiteral("tmrCheckMail"));
        QVERIFY(timer->isActive());
        ScriptedPrompter prompter;
        TfrmOptions dialog(prompter);
        QVERIFY(dialog.findChild<QAbstractButton*>(QStringLiteral("chkVerifyMail"))->isChecked());
        QVERIFY(!dialog.findChild<QAbstractButton*>(QStringLiteral("chkSendMailAfterFetch"))
                     ->isChecked());
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        // Applying the changes of a dialog that was not changed leaves the running timer alone.
        ApplyOptionChanges(*window_, dialog.Changes());
        QVERIFY(timer->isActive());
        QVERIFY(ReadOption(opt::VerifyMail));
        QVERIFY(!ReadOption(opt::SendMailAfterFetch));
    }

    void aNewCheckIntervalRestartsTheTimer() {
        Open();
        auto* timer = window_->findChild<QTimer*>(QStringLiteral("tmrCheckMail"));
        // SetUp wrote VerifyMail false, so the timer starts stopped.
        QVERIFY(!timer->isActive());
        ScriptedPrompter prompter;
        // Each call opens a dialog, sets the check box and the interval, presses OK and applies
        // the changes to the window.
        const auto apply = [&](bool on, int minutes) {
            TfrmOptions dialog(prompter);
            auto* check = dialog.findChild<QAbstractButton*>(QStringLiteral("chkVerifyMail"));
            if (check->isChecked() != on) check->click();
            dialog.findChild<QSpinBox*>(QStringLiteral("edtVerifyMailInterval"))->setValue(minutes);
            dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            ApplyOptionChanges(*window_, dialog.Changes());
        };
        apply(true, 1);
        QVERIFY(timer->isActive());
        // The interval is given in minutes and stored in milliseconds: 1 minute becomes 60000.
        QCOMPARE(timer->interval(), 60000);
        QTest::qWait(2100);
        // After about 2.1 s, the remaining time is below 59500, so the timer is counting down.
        QVERIFY(timer->remainingTime() < 59500);
        apply(true, 7);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 7 * 60000);
        // Right after the change, close to the full 7 minutes remain, so the timer restarted
        // rather than kept its old start.
        QVERIFY2(timer->remainingTime() > 7 * 60000 - 1500, "counts from the change");
        apply(false, 7);
        QVERIFY(!timer->isActive());
    }

    void aNewFontShowsAtOnce() {
        Open();
        const QFont before = List()->font();
        ScriptedPrompter prompter;
        TfrmOptions dialog(prompter);
        // A different family, 5 points larger and italic, so every property can be checked.
        QFont chosen(QStringLiteral("DejaVu Serif"), before.pointSize() + 5);
        chosen.setItalic(true);
        // ChooseFont sets the font without the font dialog, and the preview label takes its size.
        dialog.ChooseFont(fsMainWindow, chosen);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblMainWindowFont"))->font().pointSize(),
                 chosen.pointSize());
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        QVERIFY(dialog.Changes().windowFonts);
        ApplyOptionChanges(*window_, dialog.Changes());
        QCOMPARE(List()->font().pointSize(), chosen.pointSize());
        QCOMPARE(List()->font().family(), chosen.family());
        QVERIFY(List()->font().italic());
        QCOMPARE(window_->findChild<QWidget*>(QStringLiteral("lstFolders"))->font().pointSize(),
                 chosen.pointSize());
    }

    // Two runs: one answers No to the restart question and one answers Yes.
    void aNewMailFolderAsksToRestart_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("later") << false;
        QTest::newRow("now") << true;
    }
    void aNewMailFolderAsksToRestart() {
        QFETCH(bool, yes);
        // The program holds this prompter, which also answers the restart question.
        ScriptedPrompter prompter(yes ? PromptAnswer::Yes : PromptAnswer::No);
        window_ = std::make_unique<TProgram>(TProgramParts{&prompter});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        TfrmOptions dialog(prompter);
        // The new mail folder lies inside the test's temporary folder.
        const QString other = ToQ(dir_->file("other mail/"));
        dialog.findChild<QLineEdit*>(QStringLiteral("edtMail"))->setText(other);
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        ApplyOptionChanges(*window_, dialog.Changes());
        QCOMPARE(prompter.asked.size(), size_t(1));
        QVERIFY(QString::fromStdString(prompter.asked[0]).startsWith(QStringLiteral("Restart:")));
        QCOMPARE(RestartRequested(), yes);
        // The window is hidden only when the user agreed to restart now.
        QCOMPARE(window_->isVisible(), !yes);
        QCOMPARE(ToQ(ReadOption(opt::LocationMail)), other);
        QVERIFY2(QDir(other).exists(), "made for the next start");
        // Until the restart the window goes on with the folder it has.
        QCOMPARE(ToQ(Locations().MailDir), ToQ(dir_->file("mail") + "/"));
        // The window is destroyed here, while the local prompter it holds still exists.
        window_.reset();
    }

    void theConfigureAndHelpMenusOpenTheirPages() {
        Open();
        // Finds a menu by its title text, including the ampersand.
        const auto menu = [&](const QString& title) -> QMenu* {
            for (QAction* a : window_->menuBar()->actions()) {
                if (a->text() == title) return a->menu();
            }
            return nullptr;
        };
        QVERIFY(menu(QStringLiteral("&Configure")));
        QVERIFY(menu(QStringLiteral("&Configure"))
                    ->actions()
                    .contains(window_->Actions().Action("mnuOptions")));
        QCOMPARE(window_->Actions().Action("mnuOptions")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_O));
        // The recording shell records each "open" call instead of launching anything.
        RecordingShell shell;
        QStringList items;
        for (QAction* a : menu(QStringLiteral("&Help"))->actions()) {
            items << a->text();
            // About is skipped because it opens a dialog.
            if (a->objectName() != QStringLiteral("mnuAbout")) a->trigger();
        }
        QCOMPARE(
            items,
            QStringList({QStringLiteral("&Visit Home Page"), QStringLiteral("&Tech support list"),
                         QStringLiteral("&Be notified of updates"), QStringLiteral("&About...")}));
        // The three Help pages are opened, in menu order.
        QCOMPARE(shell.calls, std::vector<std::string>({std::string("open ") + kHomePageUrl,
                                                        std::string("open ") + kTechSupportUrl,
                                                        std::string("open ") + kUpdatesUrl}));
    }

    void theAboutBoxShowsVersionAndDateAndCloses() {
        TfrmAbout about;
        QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(about.lblHeading->text(), QStringLiteral("About Halvorn Post Rider..."));
        QCOMPARE(about.lblVersion->text(),
                 ToQ(VersionLabel()) + QStringLiteral(" (Jan 18th, 2000)"));
        QCOMPARE(about.btnOK->text(), QStringLiteral("&OK"));
        QCOMPARE(about.btnSystemInfo->text(), QStringLiteral("&System Info"));
        QVERIFY(about.btnOK->isDefault());
        QVERIFY(!SystemInfoText().isEmpty());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QRect screen = about.screen()->availableGeometry();
        // The box is centred on the screen's available area, within 2 px Manhattan distance.
        QVERIFY((about.geometry().center() - screen.center()).manhattanLength() <= 2);
        // Escape hides the box, and so does OK after the box is shown again.
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
        about.show();
        about.btnOK->click();
        QVERIFY(!about.isVisible());
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"
