// Shows a mailbox of many messages in the main window (offscreen) and prints how long
// the list takes to show, to sort by each column, and whether scrolling reads the mailbox.
//
//   ui_list_bench [message count, default 100000]
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "qdb/TQDB.h"
#include "store/FolderTree.h"
#include "store/TDataMain.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/TfrmMain.h"
#include "ui/startup/Program.h"

namespace {

// The messages are deterministic, and their columns are scattered so that no sort starts out
// already in order. The subject number (n·7919) mod 100003 gives 7919 for n = 1 and 15838 for n =
// 2. There are 997 senders and 3 accounts. Every fifth message is unread and every eleventh has
// attachments.
cPR3Message Message(int n) {
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Subject = "Subject number " + std::to_string((n * 7919) % 100003) + " about things";
    rec.FromName = "Sender " + std::to_string(n % 997);
    rec.From = rec.FromName + " <s" + std::to_string(n % 997) + "@example.org>";
    rec.FromEmail = "s" + std::to_string(n % 997) + "@example.org";
    rec.SendTo = "me@example.org";
    rec.Account = "Account " + std::to_string(n % 3);
    // The date is a day number plus a fraction of a day. For n = 1 it is 40000 + 37 + 1/86400.
    rec.Date = 40000 + (n * 37 % 5000) + (n % 86400) / 86400.0;
    rec.IsRead = n % 5 != 0;
    rec.HasAttachments = n % 11 == 0;
    for (int i = 0; i < 40; ++i)
        rec.Body.push_back("A body line of ordinary length, number " + std::to_string(i));
    rec.Headers = {"Received: from somewhere", "Subject: " + rec.Subject};
    return rec;
}

// Writes straight through a TQDB engine under the keys "PR35Msg_0", "PR35Msg_1", …, and closes it
// before the program opens the file.
void Fill(const std::string& path, int count) {
    TQDB engine;
    engine.SetFileName(path);
    for (int n = 0; n < count; ++n) {
        engine.AddItem(pr3m_SaveToStream(Message(n)), "PR35Msg_" + std::to_string(n));
    }
    engine.Close();
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    // Runs offscreen unless a platform is already set in the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The process id in the folder name keeps simultaneous runs apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pr_ui_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "mail");
    DataLocations loc = MakeLocations(dir.string());
    loc.MailDir = (dir / "mail").string() + "/";
    SetLocations(loc);
    {
        IniFile ini(loc.OptionsFile);
        WriteOption(ini, opt::VerifyMail, false);
        WriteOption(ini, opt::DoNotShowSysTrayIcon, true);
        WriteOption(ini, opt::MarkMsgRead, false);
        ini.UpdateFile();
    }
    std::printf("filling a mailbox with %d messages...\n", count);
    Fill(loc.MailDir + "Inbox.prm", count);

    int status = 0;
    {
        // Scoped, so the program and its window are destroyed before the folder is removed below.
        TProgram program;
        TfrmMain& window = program.Main();
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
        auto* list = window.findChild<QTreeView*>(QStringLiteral("lstMsgs"));
        QElapsedTimer t;
        t.start();
        // Repainting inside the timed span includes drawing the visible rows in the "show" figure.
        window.SelectNode(window.Tree().SpecialNode(npInbox));
        list->viewport()->repaint();
        std::printf("show %d messages: %.1f ms (rows %d)\n", count, Ms(t),
                    window.MessageModel().rowCount());
        // Every column is sorted in both orders, each timed with its repaint.
        for (int c = 0; c < mcColumnCount; ++c) {
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                t.restart();
                list->sortByColumn(c, order);
                list->viewport()->repaint();
                std::printf("sort by %-15s %-4s %.1f ms\n", MessageColumnName(c),
                            order == Qt::AscendingOrder ? "up" : "down", Ms(t));
            }
        }
        // The Requests counter is read before and after scrolling. The difference is the number of
        // mailbox reads made while scrolling.
        const TQDBCacheStats before = window.Data().CurrentMailbox()->CacheStats();
        t.restart();
        QScrollBar* bar = list->verticalScrollBar();
        // The step is about a 200th of the range, and at least 1. A maximum of 99970 gives a step
        // of 499.
        for (int v = bar->minimum(); v <= bar->maximum(); v += std::max(1, bar->maximum() / 200)) {
            bar->setValue(v);
            list->viewport()->repaint();
        }
        const TQDBCacheStats after = window.Data().CurrentMailbox()->CacheStats();
        std::printf("scroll through the list: %.1f ms, mailbox reads while scrolling: %llu\n",
                    Ms(t), static_cast<unsigned long long>(after.Requests - before.Requests));
        // Exits with 1 when scrolling read the mailbox at all, so the run also works as a
        // pass/fail check.
        status = after.Requests == before.Requests ? 0 : 1;
        window.close();
    }
    std::filesystem::remove_all(dir);
    return status;
}
