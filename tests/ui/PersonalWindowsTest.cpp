// The signature, template and contact-browser windows driven offscreen over a private
// profile: real settings files in a temporary folder, modal dialogs answered as a user
// would, and the composition requests caught by an opener of the test's own.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "personal/cContactGroups.h"
#include "personal/cSignatures.h"
#include "support/CollectingErrorSink.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/RecordingOpener.h"
#include "ui/personal/PersonalDialogs.h"
#include "ui/personal/TfrmBrowseContacts.h"
#include "ui/personal/TfrmSignature.h"
#include "ui/personal/TfrmSignatures.h"
#include "ui/personal/TfrmTemplate.h"
#include "ui/personal/TfrmTemplates.h"
#include "ui/widgets/UiText.h"

namespace {

// Runs `act` on the modal dialog of type D once it is shown (from the dialog's own loop).
template <class D>
void WhenModal(QObject* context, std::function<void(D*)> act) {
    // The zero-delay timer fires only once an event loop runs, which is the modal dialog's own
    // loop started by the call that follows, so WhenModal must be armed before the action that
    // opens the dialog; `context` ties the timer's life to the test object.
    QTimer::singleShot(0, context, [act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        // QVERIFY2 returns only from this lambda, not from the test, so a missing dialog records a
        // failure and skips `act` instead of dereferencing a null pointer.
        QVERIFY2(dialog, "the expected dialog is not shown");
        act(dialog);
    });
}

// Builds the expected QStringList from UTF-8 literals so QCOMPARE can match it directly against
// widget texts.
QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* n : names) list.append(QString::fromUtf8(n));
    return list;
}

// Rows are collected in display order, so comparisons check ordering as well as content.
QStringList Texts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts.append(list.item(i)->text());
    return texts;
}

// Reads one column of top-level rows only; child items are not visited.
QStringList Column(const QTreeWidget& list, int column) {
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        texts.append(list.topLevelItem(i)->text(column));
    }
    return texts;
}

}  // namespace

class PersonalWindowsTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before every test slot: each test gets a fresh temporary folder with all data paths
    // pointing inside it, so files written by one test never reach the next.
    void init() {
        dir_ = std::make_unique<TempDir>();
        // Locations are global and everything below resolves through them (Signatures(), the
        // templates, options and contacts files), so this must happen before any window is built.
        SetLocations(MakeLocations(dir_->file("config")));
        QVERIFY(ForceDirectories(Locations().AppDir));
        // A fresh sink per test collects reported errors; the scripted answers and recorded
        // questions are reset so a leftover answer cannot be consumed by a later test.
        sink_ = std::make_unique<CollectingErrorSink>();
        prompter_.answers.clear();
        prompter_.asked.clear();
    }
    // The order matters: the reports are copied before the sink is destroyed, and the locations
    // are cleared before the folder is deleted.
    void cleanup() {
        opener_.requests.clear();
        const std::vector<std::string> reported = sink_->texts;
        sink_.reset();
        SetLocations({});
        dir_.reset();
        // Every test must end with no unexpected reports; tests that expect one check it and then
        // clear `sink_->texts` themselves.
        QCOMPARE(reported, std::vector<std::string>());
    }

    // --- signatures ---

    void firstSignatureBecomesTheDefaultAndIsStoredWithCrLf() {
        TfrmSignatures window(&prompter_);
        // With an empty list, Properties and Delete stay disabled until a first signature exists.
        QVERIFY(!window.btnProperties->isEnabled() && !window.btnDelete->isEnabled());
        // Lines are typed with \n; the stored file must end every line with CRLF, the last one
        // included, as checked below.
        AddThroughDialog(window, "Formal", "Ann Lee\nExample Ltd.\n+1 555 0100");
        AddThroughDialog(window, "Short", "A.");
        QCOMPARE(Texts(*window.SignaturesList), Names({"Formal", "Short"}));
        QVERIFY(window.btnProperties->isEnabled() && window.btnDelete->isEnabled());
        // Only the first signature added becomes the default; adding "Short" afterwards leaves it
        // unchanged.
        QCOMPARE(Signatures().GetDefaultSignature(), std::string("Formal"));
        QCOMPARE(ReadWholeFile(Signatures().GetSignatureFile("Formal")),
                 std::string("Ann Lee\r\nExample Ltd.\r\n+1 555 0100\r\n"));
        // Each signature is stored in its own file.
        QVERIFY(Signatures().GetSignatureFile("Formal") != Signatures().GetSignatureFile("Short"));
    }

    void aNameInUseKeepsTheNewSignatureDialogOpen() {
        Signatures().AddSignature("Formal", {"x"});
        // The dialog works on a copy holding the seeded "Formal"; an index of npos opens it for a
        // new entry.
        const cSignatures signatures = Signatures();
        TfrmSignature dialog(signatures, std::string::npos);
        dialog.show();
        // OK stays disabled while either field is empty, so a name alone is not enough.
        QVERIFY(!dialog.btnOK->isEnabled());
        dialog.edtDescription->setText(QStringLiteral("formal"));
        QVERIFY(!dialog.btnOK->isEnabled());
        dialog.edtSignature->setPlainText(QStringLiteral("y"));
        // "formal" differs from "Formal" only in case yet is refused, so the name check ignores
        // case; the dialog stays open and exactly one error is reported.
        dialog.btnOK->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(sink_->texts,
                 std::vector<std::string>({"A signature with this name already exists!"}));
        // Cleared so that cleanup's empty-sink check sees only unexpected reports.
        sink_->texts.clear();
        dialog.edtDescription->setText(QStringLiteral("Casual"));
        dialog.btnOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void renamingTheDefaultKeepsItTheDefault() {
        Signatures().AddSignature("Formal", {"one"});
        Signatures().AddSignature("Short", {"two"});
        TfrmSignatures window(&prompter_);
        // In place: the file keeps its name.
        const std::string file = Signatures().GetSignatureFile("Formal");
        // Editing the item text in place performs the rename; QTRY_COMPARE polls while events are
        // processed, giving the list time to refresh.
        window.SignaturesList->item(0)->setText(QStringLiteral("Business"));
        QTRY_COMPARE(Texts(*window.SignaturesList), Names({"Business", "Short"}));
        QCOMPARE(Signatures().GetDefaultSignature(), std::string("Business"));
        QCOMPARE(Signatures().GetSignatureFile("Business"), file);
        // In the edit dialog, with new lines into the same file.
        window.SignaturesList->setCurrentRow(0);
        // Armed before EditFocused opens the dialog modally: the dialog shows the stored text,
        // then receives a new name and new text and is accepted.
        WhenModal<TfrmSignature>(this, [](TfrmSignature* d) {
            QCOMPARE(d->edtSignature->toPlainText(), QStringLiteral("one"));
            d->edtDescription->setText(QStringLiteral("Office"));
            d->edtSignature->setPlainText(QStringLiteral("changed"));
            d->btnOK->click();
        });
        window.EditFocused();
        QCOMPARE(Texts(*window.SignaturesList), Names({"Office", "Short"}));
        QCOMPARE(Signatures().GetDefaultSignature(), std::string("Office"));
        // The renamed entry still writes to the original file, now holding the new text with CRLF.
        QCOMPARE(ReadWholeFile(file), std::string("changed\r\n"));
    }

    void deletingTheDefaultLeavesNoneAndAMissingFileCannotBeEdited() {
        Signatures().AddSignature("Formal", {"one"});
        Signatures().AddSignature("Short", {"two"});
        // Deleting the file of "Short" before the window opens leaves an entry whose file is
        // missing.
        QVERIFY(std::filesystem::remove(Signatures().GetSignatureFile("Short")));
        TfrmSignatures window(&prompter_);
        window.SignaturesList->setCurrentRow(1);
        window.EditFocused();  // no dialog: a waiting one would fail the test's next step
        // Confirms that EditFocused left no modal dialog behind.
        QVERIFY(!QApplication::activeModalWidget());

        window.SignaturesList->setCurrentRow(0);
        // The first DeleteFocused receives No and both rows remain; the second receives Yes and
        // deletes.
        prompter_.answers = {PromptAnswer::No, PromptAnswer::Yes};
        window.DeleteFocused();
        QCOMPARE(window.SignaturesList->count(), 2);
        // Captured before the delete, because the entry's file can no longer be looked up by name
        // afterwards.
        const std::string file = Signatures().GetSignatureFile("Formal");
        window.DeleteFocused();
        QCOMPARE(prompter_.asked.back(),
                 std::string("Confirmation: Are you certain you wish to delete this signature?"));
        QCOMPARE(Texts(*window.SignaturesList), Names({"Short"}));
        QVERIFY(!FileExists(file));
        // Deleting the default leaves no default instead of promoting "Short"; the next signature
        // added then becomes the default.
        QCOMPARE(Signatures().GetDefaultSignature(), std::string());
        AddThroughDialog(window, "Casual", "Cheers");
        QCOMPARE(Signatures().GetDefaultSignature(), std::string("Casual"));
    }

    void chooserPreviewsAndReturnsTheFocusedSignature() {
        Signatures().AddSignature("Formal", {"Ann Lee", "Example Ltd."});
        Signatures().AddSignature("Short", {"A."});
        WhenModal<TfrmInsertSignature>(this, [](TfrmInsertSignature* d) {
            // The preview starts on the first row, shows the stored lines joined with \n, and
            // follows the current row.
            QCOMPARE(d->memPreview->toPlainText(), QStringLiteral("Ann Lee\nExample Ltd."));
            d->lstSignatures->setCurrentRow(1);
            QCOMPARE(d->memPreview->toPlainText(), QStringLiteral("A."));
            d->btnOK->click();
        });
        std::string chosen;
        // Returns true on OK and writes the chosen name to the out parameter; nullptr is the
        // parent widget.
        QVERIFY(ChooseSignature(nullptr, chosen));
        QCOMPARE(chosen, std::string("Short"));
    }

    // --- templates ---

    void templatesAreAddedEditedAndDeleted() {
        TfrmTemplates window(&prompter_);
        // Properties is disabled while no template exists.
        QVERIFY(!window.btnProperties->isEnabled());
        WhenModal<TfrmTemplate>(this, [](TfrmTemplate* d) {
            // OK stays disabled until a description is entered; combo index 1 is stored as
            // FocusedItem=1 under the template's section and read back below with a default of 0.
            QVERIFY(!d->btnOK->isEnabled());
            d->edtDescription->setText(QStringLiteral("Weekly"));
            d->edtSubject->setText(QStringLiteral("Report"));
            d->cboFocusedItem->setCurrentIndex(1);
            d->btnOK->click();
        });
        window.AddTemplate();
        QCOMPARE(Texts(*window.lstTemplates), Names({"Weekly"}));
        QCOMPARE(IniFile(Locations().TemplatesFile).ReadInteger("Weekly", "FocusedItem", 0), 1);

        WhenModal<TfrmTemplate>(this, [](TfrmTemplate* d) {
            // When an existing template is edited, its description is read-only, so its section
            // name cannot change; the stored index 1 is shown as "Subject".
            QVERIFY(d->edtDescription->isReadOnly());
            QCOMPARE(d->edtSubject->text(), QStringLiteral("Report"));
            QCOMPARE(d->cboFocusedItem->currentText(), QStringLiteral("Subject"));
            d->edtTo->setText(QStringLiteral("boss@x.org"));
            d->btnOK->click();
        });
        window.EditFocused();
        QCOMPARE(cTemplates(Locations().TemplatesFile).ReadTemplate("Weekly").To,
                 std::string("boss@x.org"));

        // A single Yes confirms the delete; the emptied list then disables Delete.
        prompter_.answers = {PromptAnswer::Yes};
        window.DeleteFocused();
        QCOMPARE(prompter_.asked.back(),
                 std::string("Confirmation: Are you certain you wish to delete this template?"));
        QCOMPARE(window.lstTemplates->count(), 0);
        QVERIFY(!window.btnDelete->isEnabled());
    }

    void aTemplateWithFocusedItemOneOpensWithTheSubjectFocused() {
        WriteTestFile(dir_->file("body.txt"), "Hello,\r\nsee below\r\n");
        // The templates file is written by hand with CRLF lines; "Report" names a body file in the
        // temporary folder and sets FocusedItem=1.
        WriteTestFile(Locations().TemplatesFile,
                      "[Plain]\r\nTo=a@x\r\n[Report]\r\nSubject=Weekly\r\nTo=boss@x.org\r\n"
                      "TextFile=" +
                          dir_->file("body.txt") + "\r\nFocusedItem=1\r\n");
        WhenModal<TfrmTemplateSelection>(this, [](TfrmTemplateSelection* d) {
            // Sections are listed in file order, and OK is already enabled because a row is
            // current.
            QCOMPARE(Texts(*d->lstTemplates), Names({"Plain", "Report"}));
            QVERIFY(d->btnOK->isEnabled());
            d->lstTemplates->setCurrentRow(1);
            d->btnOK->click();
        });
        // opener_ records the composition request instead of opening a window: FocusedItem=1
        // yields the control name "edtSubject", and the body lines come from the text file with
        // their CRLF endings stripped.
        NewMessageFromTemplate(opener_, nullptr);
        QCOMPARE(opener_.requests.size(), size_t(1));
        QCOMPARE(opener_.requests[0].FocusControl, std::string("edtSubject"));
        QCOMPARE(opener_.requests[0].Subject, std::string("Weekly"));
        QCOMPARE(opener_.requests[0].To, std::string("boss@x.org"));
        QCOMPARE(opener_.requests[0].BodyLines, std::vector<std::string>({"Hello,", "see below"}));
    }

    void aTemplateWhoseTextFileIsMissingReportsAndOpensNothing() {
        // TextFile names a file that was never created.
        WriteTestFile(Locations().TemplatesFile,
                      "[Gone]\r\nTextFile=" + dir_->file("deleted.txt") + "\r\n");
        LaunchTemplate(opener_, "Gone");
        QVERIFY(opener_.requests.empty());
        // Exactly one error is reported, naming the template, and no request is made; the text is
        // matched by substring.
        QCOMPARE(sink_->texts.size(), size_t(1));
        QVERIFY(sink_->texts[0].find("has occured while luanching the template 'Gone'") !=
                std::string::npos);
        sink_->texts.clear();
    }

    // --- contact browser ---

    void browserResultJoinsTheChosenAddresses() {
        WriteGroups();
        WhenModal<TfrmBrowseContacts>(this, [](TfrmBrowseContacts* d) {
            // "ann" is listed before "Bob" although the file stores Bob first, so the list is
            // sorted without regard to case.
            QCOMPARE(Column(*d->lstContacts, 0), Names({"ann", "Bob"}));
            QVERIFY(!d->btnOK->isEnabled() && !d->btnRemove->isEnabled());
            d->lstContacts->setCurrentItem(d->lstContacts->topLevelItem(0));
            // Add moves the row from the contacts list to the chosen list, and the next remaining
            // row becomes current; once the list is empty, Add is disabled.
            d->btnAdd->click();
            QCOMPARE(Column(*d->lstContacts, 0), Names({"Bob"}));
            QCOMPARE(d->lstContacts->currentItem()->text(0), QStringLiteral("Bob"));
            d->btnAdd->click();
            QVERIFY(!d->btnAdd->isEnabled());
            QCOMPARE(d->lstChosen->currentItem()->text(0), QStringLiteral("Bob"));
            d->btnOK->click();
        });
        std::string addresses;
        // The result joins the chosen addresses with commas and no spaces, in the order chosen;
        // closing also stores the pane height in the options file.
        QVERIFY(BrowseForContacts(nullptr, addresses));
        QCOMPARE(addresses, std::string("a@x,b@y"));
        QCOMPARE(IniFile(Locations().OptionsFile).ValueExists("BrowseContacts", "TopPaneHeight"),
                 true);
    }

    void aChosenContactShowsAgainAfterSwitchingGroupsAndBack() {
        WriteGroups();
        // Shown without a modal loop so that its methods can be called directly.
        TfrmBrowseContacts dialog;
        dialog.show();
        // Row 1 is "Bob" after sorting; adding him leaves only "ann" in the list.
        dialog.lstContacts->setCurrentItem(dialog.lstContacts->topLevelItem(1));
        dialog.AddSelected();
        QCOMPARE(Column(*dialog.lstContacts, 0), Names({"ann"}));
        dialog.lstGroups->setCurrentRow(1);
        // Group row 1 is "Work"; column 1 holds the email address.
        QCOMPARE(Column(*dialog.lstContacts, 1), Names({"w@z"}));
        dialog.lstGroups->setCurrentRow(0);
        // Returning to the main group rebuilds its full list, so "Bob" shows again even though he
        // is already chosen; AddAll then appends both, and duplicates are kept.
        QCOMPARE(Column(*dialog.lstContacts, 0), Names({"ann", "Bob"}));
        dialog.AddAll();
        QCOMPARE(Column(*dialog.lstChosen, 0), Names({"Bob", "ann", "Bob"}));
        dialog.lstChosen->setCurrentItem(dialog.lstChosen->topLevelItem(2));
        // Removing the last chosen row makes the row above it current; the result joins the two
        // remaining rows in list order.
        dialog.RemoveSelected();
        QCOMPARE(dialog.lstChosen->currentItem()->text(0), QStringLiteral("ann"));
        QCOMPARE(dialog.Result(), std::string("b@y,a@x"));
        dialog.RemoveAll();
        // With nothing chosen, OK and Remove All are both disabled.
        QVERIFY(!dialog.btnOK->isEnabled() && !dialog.btnRemoveAll->isEnabled());
    }

    void templateRecipientsAppendTheBrowsedAddresses() {
        WriteGroups();
        TfrmTemplate dialog;
        dialog.edtTo->setText(QStringLiteral("boss@x.org"));
        WhenModal<TfrmBrowseContacts>(this, [](TfrmBrowseContacts* d) {
            d->AddAll();
            d->btnOK->click();
        });
        // The browser's result is appended to existing To text after a comma; an empty CC field
        // receives it without a leading comma.
        dialog.btnTo->click();
        QCOMPARE(dialog.edtTo->text(), QStringLiteral("boss@x.org,a@x,b@y"));
        WhenModal<TfrmBrowseContacts>(this, [](TfrmBrowseContacts* d) {
            d->AddAll();
            d->btnOK->click();
        });
        dialog.btnCC->click();
        QCOMPARE(dialog.edtCC->text(), QStringLiteral("a@x,b@y"));
    }

  private:
    // A new cSignatures is built on each call from the paths set in init, so checks look at the
    // files the windows have written.
    cSignatures Signatures() const {
        const DataLocations& loc = Locations();
        return cSignatures(loc.SignaturesFile, loc.SignaturesDir, loc.OptionsFile);
    }
    void AddThroughDialog(TfrmSignatures& window, const char* name, const char* text) {
        // The answer is armed before AddSignature opens the dialog; `name` and `text` are string
        // literals, so capturing the pointers is valid when the timer fires.
        WhenModal<TfrmSignature>(this, [name, text](TfrmSignature* d) {
            d->edtDescription->setText(QString::fromUtf8(name));
            d->edtSignature->setPlainText(QString::fromUtf8(text));
            d->btnOK->click();
        });
        window.AddSignature();
    }
    // The main group with "Bob" and "ann" (stored unsorted), and the group "Work".
    void WriteGroups() {
        WriteTestFile(Locations().ContactsFile, "[Bob]\r\nEmail=b@y\r\n[ann]\r\nEmail=a@x\r\n");
        QVERIFY(ForceDirectories(Locations().ContactsDir));
        WriteTestFile(Locations().ContactsDir + "/Work.mcg", "[Wu]\r\nEmail=w@z\r\n");
        // The shared ContactGroups() is reloaded so it reads the files just written: the main
        // group takes the name "Contacts", and each .mcg file adds a group named after the file.
        ContactGroups().LoadContactGroups();
        QCOMPARE(ContactGroups().Names(), std::vector<std::string>({"Contacts", "Work"}));
    }

    // Owned per test: created in init and destroyed in cleanup, in the order cleanup needs.
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<CollectingErrorSink> sink_;
    ScriptedPrompter prompter_;
    RecordingOpener opener_;
};

QTEST_MAIN(PersonalWindowsTest)
#include "PersonalWindowsTest.moc"
