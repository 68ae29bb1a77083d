// The program over a private profile for window tests, reached as its main window: the
// locations of a temporary folder, options that keep timers and the tray quiet, mailboxes
// filled through the data module, and every ReportError text collected. A test class derives from
// QObject and from this fixture and calls SetUp() and TearDown() from init() and cleanup();
// TearDown fails the test when an error was reported that the test did not take out of `sink_`.
#pragma once

#include <QTreeView>
#include <QtTest>
#include <memory>
#include <string>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "qdb/TQDB.h"
#include "store/FolderTree.h"
#include "store/TDataMain.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"
#include "support/TestAccount.h"
#include "ui/compose/CompositionWindows.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/TfrmMain.h"
#include "ui/startup/Program.h"

// Message n of a test mailbox: subject "Subject n", a sender and a recipient of its own,
// dated day 45000 + n (so a higher n is newer), one body line.
inline cPR3Message TestMessage(int n, bool read) {
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Subject = "Subject " + std::to_string(n);
    rec.From = "Sender " + std::to_string(n) + " <s" + std::to_string(n) + "@example.org>";
    rec.FromName = "Sender " + std::to_string(n);
    rec.FromEmail = "s" + std::to_string(n) + "@example.org";
    rec.SendTo = "rcpt" + std::to_string(n) + "@example.org";
    rec.Date = 45000 + n;
    rec.IsRead = read;
    rec.Body = {"Body of message " + std::to_string(n)};
    return rec;
}

// A program held as its main window: `window_->` is the main window, Program() the rest.
class MainWindowHandle {
  public:
    MainWindowHandle& operator=(std::unique_ptr<TProgram> program) {
        program_ = std::move(program);
        return *this;
    }
    TfrmMain* operator->() const { return &program_->Main(); }
    TfrmMain& operator*() const { return program_->Main(); }
    TfrmMain* get() const { return program_ ? &program_->Main() : nullptr; }
    explicit operator bool() const { return program_ != nullptr; }
    void reset() { program_.reset(); }
    TProgram& Program() const { return *program_; }

  private:
    std::unique_ptr<TProgram> program_;
};

class MainWindowFixture {
  protected:
    // A profile with a mail folder holding the folder "Old"; mark-read after one second,
    // no mail check timer, no tray icon.
    void SetUp() {
        dir_ = std::make_unique<TempDir>();
        DataLocations loc = MakeLocations(dir_->file("config"));
        loc.MailDir = dir_->file("mail") + "/";
        loc.AttachmentsDir = dir_->file("att") + "/";
        QVERIFY(ForceDirectories(loc.AppDir));
        QVERIFY(ForceDirectories(loc.MailDir + "Old.FLD"));
        SetLocations(loc);
        IniFile ini(loc.OptionsFile);
        WriteOption(ini, opt::MarkMsgReadTimeout, 1);
        WriteOption(ini, opt::VerifyMail, false);
        WriteOption(ini, opt::DoNotShowSysTrayIcon, true);
        ini.UpdateFile();
        sink_ = std::make_unique<CollectingErrorSink>();
    }
    void TearDown() {
        window_.reset();
        const std::vector<std::string> reported = sink_->texts;
        sink_.reset();
        SetLocations({});
        dir_.reset();
        QCOMPARE(reported, std::vector<std::string>());
    }

    // Adds TestMessage 0 .. count-1 to the mailbox file (created when missing).
    void Store(const std::string& mailbox, int count, bool read) {
        for (int i = 0; i < count; ++i) QVERIFY(!Store(mailbox, TestMessage(i, read)).empty());
    }
    // Adds one record to the mailbox file and returns its key.
    std::string Store(const std::string& mailbox, const cPR3Message& rec) {
        TDataMain data;
        TQDBRef engine;
        std::string key;
        if (!data.OpenMailbox(MailboxFile(mailbox), "test", engine)) return key;
        if (!data.AddMessage(*engine, rec, "", &key)) key.clear();
        data.CloseMailbox(engine);
        return key;
    }
    // Writes the account "Test" of the test servers: POP3 on `pop3Port` with the login
    // given, SMTP on `smtpPort` (0: the default port).
    static void AddAccount(uint16_t pop3Port, const std::string& user, const std::string& password,
                           uint16_t smtpPort) {
        TestAccount account;
        account.name = "Test";
        account.pop3Port = pop3Port;
        account.user = user;
        account.password = password;
        account.smtpPort = smtpPort;
        WriteTestAccount(account);
    }
    // Adds the mailbox `name` under the root, holding TestMessage `message` and protected
    // by `password`.
    TFolderNode* AddProtectedMailbox(const std::string& name, int message,
                                     const std::string& password) {
        TFolderNode* node = window_->Tree().AddMailbox(*window_->Tree().Root(), name);
        if (!node) return nullptr;
        TDataMain data;
        TQDBRef engine;
        if (!data.OpenMailbox(node->Info.Path, "test", engine)) return nullptr;
        const bool added = data.AddMessage(*engine, TestMessage(message, false), "");
        engine->SetPassword(password);
        return data.CloseMailbox(engine) && added ? node : nullptr;
    }
    static std::string MailboxFile(const std::string& mailbox) {
        return Locations().MailDir + mailbox + ".prm";
    }
    // The number of items of a mailbox, read through the window's data module so that
    // it sees what the window holds open.
    int ItemCount(const std::string& mailbox) {
        TQDBRef engine;
        if (!window_->Data().OpenMailbox(MailboxFile(mailbox), "test", engine)) return -1;
        const int count = engine->ItemCount();
        window_->Data().CloseMailbox(engine);
        return count;
    }

    // The program over the profile, built with `parts`, its main window shown.
    void Open(const TProgramParts& parts = {}) {
        window_ = std::make_unique<TProgram>(parts);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    TCompositionWindows& Compositions() { return window_.Program().Compositions(); }
    TFolderNode* Node(int picture) { return window_->Tree().SpecialNode(picture); }
    void Select(int picture) { window_->SelectNode(Node(picture)); }
    TMessageListModel& Model() { return window_->MessageModel(); }
    QTreeView* List() { return window_->findChild<QTreeView*>(QStringLiteral("lstMsgs")); }
    QString Header(int column) { return Model().headerData(column, Qt::Horizontal).toString(); }
    QString Cell(int row, int column) { return Model().index(row, column).data().toString(); }
    int FocusedRow() {
        return List()->currentIndex().isValid() ? List()->currentIndex().row() : -1;
    }
    void SelectRows(std::initializer_list<int> rows) {
        List()->selectionModel()->clearSelection();
        for (int r : rows) {
            List()->selectionModel()->select(
                Model().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    bool StoredRead(const std::string& key) {
        cPR3Message rec;
        const TQDBRef engine = window_->Data().CurrentMailbox();
        return engine && window_->Data().FetchMessage(*engine, key, -1, false, rec) && rec.IsRead;
    }

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<CollectingErrorSink> sink_;
    MainWindowHandle window_;
};
