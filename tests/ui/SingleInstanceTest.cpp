// A second start of the real program hands its request to the running instance; the
// default mail client question through its real dialog. XDG folders and the socket
// folder are temporary.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cstring>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "app/InstanceLock.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "app/XdgMailClient.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"
#include "ui/RecordingOpener.h"
#include "ui/startup/SingleInstance.h"
#include "ui/startup/StartupSequence.h"

namespace {

// A settings folder whose mail folder is set up, so no wizard comes.
std::string MakeHome(const TempDir& dir, const std::string& name, const std::string& options) {
    // The mail folder sits beside the settings folder, under its name plus "-mail". `options` is
    // pasted under [Options] as given, so it must bring its own CRLF endings.
    const std::string home = dir.file(name);
    ForceDirectories(home);
    ForceDirectories(dir.file(name + "-mail"));
    WriteTestFile(home + "/PR35_Options.ini", "[Locations]\r\nMail=" + dir.file(name + "-mail/") +
                                                  "\r\n[Options]\r\n" + options);
    return home;
}

// Starts the program as a second start would and returns its exit code; `ms` gets
// the time it took.
int SecondStart(const std::string& home, QStringList args, qint64* ms = nullptr) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(PR_POSTRIDER),
                  QStringList{QStringLiteral("--home"), QString::fromStdString(home)} << args);
    // The running instance in this process answers meanwhile.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
        return -1;
    }
    if (ms) *ms = clock.elapsed();
    // -2 marks a crash, apart from -1 for a timeout and from the program's own exit codes.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

// Calls `answer` once with the first visible top-level window named `name`. The
// returned watcher may be deleted to stop waiting.
QTimer* AnswerWhenShown(const QString& name, std::function<void(QWidget*)> answer) {
    // Parented to qApp, so an undeleted watcher goes with the application; it polls every 20 ms.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, name, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == name) {
                // Stopped before calling `answer`, because answers that spin the event loop would
                // otherwise let the timer fire again and answer a second time.
                timer->stop();
                answer(w);
                return;
            }
        }
    });
    timer->start(20);
    return timer;
}

// Leaves a socket file that nobody listens on, as a crashed instance does.
void LeaveStaleSocket(const std::string& path) {
    // Bound but never listened on, then closed: the file stays at `path`, and a connection to it
    // is refused.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    QCOMPARE(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
  private:
    // Holds the XDG folders for the whole test case; several tests restore variables that point
    // into it.
    TempDir env_;

  private slots:
    // Every XDG variable points into env_, so registrations and sockets stay off the user's
    // desktop; only the runtime folder is created.
    void initTestCase() {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(env_.file("run")));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(env_.file("config")));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(env_.file("data")));
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(env_.file("usr")));
        qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(env_.file("etc")));
        ForceDirectories(env_.file("run"));
    }

    // This process runs the first instance with a recording opener. Once its main window shows,
    // three starts hand over: a file to attach, a mailto link and no argument. Only the first two
    // yield compositions, which are awaited before the window closes.
    void aSecondStartOpensItsCompositionInTheFirstAndLeavesNoHandOffFile() {
        TempDir dir;
        const std::string home = MakeHome(dir, "home", "VerifyDefClient=0\r\n");
        RecordingOpener recorder;
        QList<int> exits;
        qint64 ms = 0;
        AnswerWhenShown(QStringLiteral("frmMain"), [&](QWidget* main) {
            // Only this first start passes &ms, so the time reported below is that of the
            // attachment start.
            exits << SecondStart(home, {QStringLiteral("/tmp/report.pdf")}, &ms);
            exits << SecondStart(home, {QStringLiteral("-newmail"),
                                        QStringLiteral("mailto:bob@example.org?cc=c@d&bcc=e@f&"
                                                       "subject=Caf%C3%A9&body=a%0Ab")});
            exits << SecondStart(home, {});
            (void)QTest::qWaitFor([&] { return recorder.requests.size() == 2; }, 10000);
            main->close();
        });
        QCOMPARE(RunPostRider({QStringLiteral("--home"), QString::fromStdString(home)},
                              {.opener = &recorder}),
                 0);
        QCOMPARE(exits, (QList<int>{0, 0, 0}));
        qInfo("a second start took %lld ms", static_cast<long long>(ms));
        QCOMPARE(recorder.requests.size(), size_t{2});
        QCOMPARE(recorder.requests[0].AttachmentFile, std::string("/tmp/report.pdf"));
        QCOMPARE(recorder.requests[0].To, std::string());
        const cCompositionRequest& link = recorder.requests[1];
        QCOMPARE(link.To + "|" + link.CC + "|" + link.BCC + "|" + link.Subject,
                 std::string("bob@example.org|c@d|e@f|Caf\xC3\xA9"));
        QCOMPARE(link.BodyLines, (std::vector<std::string>{"a", "b"}));
        QVERIFY(!FileExists(home + "/PR35_TempInfo.ini"));
    }

    void checkMailComesBeforeNewMail() {
        TempDir dir;
        const std::string home = MakeHome(dir, "home", "");
        // An in-process instance. HandOffOrListen returns false when this start should keep
        // running and listen, as here, and true when it should end.
        TSingleInstance first(home);
        QVERIFY(!first.HandOffOrListen({}, home + "/PR35_TempInfo.ini"));
        std::vector<HandOffMessage> received;
        StartupRequest handedOver;
        // Each message is recorded in arrival order; only Compose carries the request that is
        // checked.
        first.SetHandler([&](HandOffMessage m, const StartupRequest& r) {
            received.push_back(m);
            if (m == HandOffMessage::Compose) handedOver = r;
        });
        QCOMPARE(SecondStart(home, {QStringLiteral("-checkmail"), QStringLiteral("-newmail"),
                                    QStringLiteral("mailto:a@b?subject=S")}),
                 0);
        // QTRY_COMPARE keeps the event loop turning until both messages, which arrive over the
        // socket, have been handled.
        QTRY_COMPARE(received.size(), size_t{2});
        QCOMPARE(received,
                 (std::vector<HandOffMessage>{HandOffMessage::CheckMail, HandOffMessage::Compose}));
        QCOMPARE(handedOver.CmdMailTo + "|" + handedOver.CmdSubject, std::string("a@b|S"));
        QVERIFY(!FileExists(home + "/PR35_TempInfo.ini"));
    }

    // A start whose $XDG_RUNTIME_DIR names another folder finds no socket there, yet the
    // running program holds the settings folder and names its socket in it.
    void aStartThatSeesAnotherSocketFolderStillHandsOver() {
        // The second start sees XDG_RUNTIME_DIR on an empty run2 and must still reach `first`
        // through the settings folder. The variable is restored before any check, so a failure
        // cannot leave run2 set.
        TempDir dir;
        const std::string home = MakeHome(dir, "home", "VerifyDefClient=0\r\n");
        TSingleInstance first(home);
        QVERIFY(!first.HandOffOrListen({}, home + "/PR35_TempInfo.ini"));
        std::vector<HandOffMessage> received;
        first.SetHandler([&](HandOffMessage m, const StartupRequest&) { received.push_back(m); });
        ForceDirectories(dir.file("run2"));
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(dir.file("run2")));
        const int exit = SecondStart(home, {QStringLiteral("-checkmail")});
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(env_.file("run")));
        QCOMPARE(exit, 0);
        QTRY_COMPARE(received, std::vector<HandOffMessage>{HandOffMessage::CheckMail});
        // The folder's hold is in this process; another program on the folder ends.
        TInstanceLock other(home);
        // `first` holds the folder, so a lock made for it here reports HeldByAnother.
        QCOMPARE(other.TryLock(), TInstanceLockState::HeldByAnother);
    }

    // A program that holds the settings folder and names no socket does not answer: the
    // start ends without running beside it, and says it failed.
    void aStartThatFindsTheFolderHeldByASilentProgramFails() {
        TempDir dir;
        const std::string home = MakeHome(dir, "home", "VerifyDefClient=0\r\n");
        // A bare lock holds the folder but listens on no socket, so the next start finds it held
        // yet cannot hand over.
        TInstanceLock holder(home);
        QCOMPARE(holder.TryLock(), TInstanceLockState::Held);
        CollectingErrorSink reports;
        TSingleInstance second(home);
        // true means this start ends. HandOffFailed tells that it ended because nobody answered,
        // and exactly one report carrying the quoted text is expected.
        QVERIFY(second.HandOffOrListen({}, home + "/PR35_TempInfo.ini"));
        QVERIFY(second.HandOffFailed());
        QCOMPARE(reports.texts.size(), size_t(1));
        QVERIFY(reports.texts[0].find("does not answer; this start ends") != std::string::npos);
    }

    void aStaleSocketDoesNotBlockAStartAndOtherFoldersRunBesideIt() {
        TempDir dir;
        const std::string home = MakeHome(dir, "home", "");
        std::string socketPath;
        {
            // The probe lives only to learn the socket path of `home`, and is destroyed before the
            // stale socket is made.
            TSingleInstance probe(home);
            socketPath = probe.SocketPath();
        }
        LeaveStaleSocket(socketPath);
        QVERIFY(FileExists(socketPath));
        // `first` still listens although the socket file exists; a client connecting within 1 s
        // shows it took over that same path.
        TSingleInstance first(home);
        QVERIFY(!first.HandOffOrListen({}, home + "/PR35_TempInfo.ini"));
        QLocalSocket client;
        client.connectToServer(QString::fromStdString(socketPath));
        QVERIFY(client.waitForConnected(1000));

        // A second settings folder gets its own socket path and also listens, so two folders run
        // side by side.
        TSingleInstance other(MakeHome(dir, "other", ""));
        QVERIFY(other.SocketPath() != socketPath);
        QVERIFY(!other.HandOffOrListen({}, dir.file("other/PR35_TempInfo.ini")));
        struct stat st {};
        // The socket folder inside the runtime folder must give access to its owner only,
        // permission bits 0700.
        QCOMPARE(stat(env_.file("run/postrider").c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
    }

    // First run: the question shows, Yes is clicked and the check box text is recorded. Second
    // run: no question comes, so the watcher that would answer No never fires.
    void theDefaultClientQuestionRegistersOnYesAndIsNotAskedAgain() {
        TempDir dir;
        const std::string home = MakeHome(dir, "home", "");
        const QStringList args{QStringLiteral("--home"), QString::fromStdString(home)};
        QStringList seen;
        AnswerWhenShown(QStringLiteral("frmQuestionWithCheckBox"), [&](QWidget* box) {
            seen << box->findChild<QCheckBox*>(QStringLiteral("chkDontAsk"))->text();
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btnYes")),
                              Qt::LeftButton);
        });
        AnswerWhenShown(QStringLiteral("frmMain"), [](QWidget* w) { w->close(); });
        QCOMPARE(RunPostRider(args), 0);
        QCOMPARE(seen, QStringList{QStringLiteral("&Dont ask me this again")});
        // Registered with its settings folder: a link reaches this profile, not the
        // default one.
        const std::string program = QCoreApplication::applicationFilePath().toStdString();
        QVERIFY(IsMailtoHandler(XdgDirs::FromEnvironment(), program, home));
        QVERIFY(!IsMailtoHandler(XdgDirs::FromEnvironment(), program));

        QTimer* again =
            AnswerWhenShown(QStringLiteral("frmQuestionWithCheckBox"), [&](QWidget* box) {
                seen << QStringLiteral("asked again");
                QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btnNo")),
                                  Qt::LeftButton);
            });
        AnswerWhenShown(QStringLiteral("frmMain"), [](QWidget* w) { w->close(); });
        QCOMPARE(RunPostRider(args), 0);
        // The unfired watcher is deleted so it cannot answer a question in a later test.
        delete again;
        QCOMPARE(seen.size(), 1);
    }

    void dontAskWritesTheSettingAndRegistersNothing() {
        TempDir dir;
        const std::string home = MakeHome(dir, "home", "");
        // A config folder of this test's own, so the absence of mimeapps.list checks this run
        // alone; it is restored to env_ right after the run.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.file("config")));
        AnswerWhenShown(QStringLiteral("frmQuestionWithCheckBox"), [](QWidget* box) {
            box->findChild<QCheckBox*>(QStringLiteral("chkDontAsk"))->setChecked(true);
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btnNo")),
                              Qt::LeftButton);
        });
        AnswerWhenShown(QStringLiteral("frmMain"), [](QWidget* w) { w->close(); });
        QCOMPARE(RunPostRider({QStringLiteral("--home"), QString::fromStdString(home)}), 0);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(env_.file("config")));
        // Don't ask with No writes VerifyDefClient=0, the same setting MakeHome is given in the
        // tests that skip the question.
        QCOMPARE(IniFile(home + "/PR35_Options.ini").ReadString("Options", "VerifyDefClient", ""),
                 std::string("0"));
        QVERIFY(!FileExists(dir.file("config/mimeapps.list")));
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
