// Shows HTML messages in the reading pane (offscreen) and prints how long the first one takes
// after start (the engine starting included), how long later ones take, a plain-text message
// for comparison, and the memory of the engine's processes with a message shown.
//
//   ui_html_view_bench MESSAGE.eml [MESSAGE.eml ...]
// Runs the engine without its sandbox when started as root (as benchmarks run here).
#undef QT_NO_CAST_FROM_ASCII  // a measuring program, not a window
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Desktop.h"
#include "mime/TZavMsg.h"
#include "store/MessageConversion.h"
#include "ui/main/HtmlBodyPane.h"
#include "ui/main/MailWebView.h"
#include "ui/main/MessageView.h"

namespace {

class SilentPrompter : public IPrompter {
  public:
    PromptAnswer Ask(const std::string&, const std::string&, PromptButtons, PromptIcon) override {
        return PromptAnswer::No;
    }
    bool AskText(const std::string&, const std::string&, std::string&, bool) override {
        return false;
    }
};

cPR3Message Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    TZavMsg msg;
    msg.ParseRaw(bytes.str());
    return ConvertMessage(std::move(msg), "").Record;
}

// The resident set of a process in kB, proportionally shared pages counted once.
long PssKb(const QString& pid) {
    std::ifstream in(("/proc/" + pid + "/smaps_rollup").toStdString());
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
    return 0;
}

// The parent of process `pid` and its short name, from /proc/PID/stat.
std::pair<std::string, std::string> ParentAndName(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return {};
    std::istringstream rest(line.substr(close + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    return {ppid, line.substr(open + 1, close - open - 1)};
}

// The engine's helper processes: every QtWebEngineProcess descending from this process
// (renderers are forked by the engine's own zygote, not by us directly).
long EngineChildrenPssKb() {
    long total = 0;
    const std::string self = std::to_string(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const std::string pid = entry.toStdString();
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
        if (ParentAndName(pid).second.rfind("QtWebEngineProc", 0) != 0) continue;
        for (std::string up = ParentAndName(pid).first; !up.empty() && up != "0" && up != "1";
             up = ParentAndName(up).first) {
            if (up == self) {
                total += PssKb(QString::fromStdString(pid));
                break;
            }
        }
    }
    return total;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterMailSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::vector<cPR3Message> html;
    for (int i = 1; i < argc; ++i) {
        cPR3Message rec = Read(argv[i]);
        if (rec.IsHtml) html.push_back(std::move(rec));
    }
    if (html.empty()) {
        std::fprintf(stderr, "usage: ui_html_view_bench MESSAGE.eml... (HTML messages)\n");
        return 2;
    }
    SilentPrompter prompter;
    TMessageView view(prompter);
    view.resize(900, 700);
    view.show();

    cPR3Message plain;
    pr3m_Init(plain);
    for (int i = 0; i < 200; ++i) plain.Body.push_back("A plain line of text " + std::to_string(i));
    QElapsedTimer timer;
    timer.start();
    view.ShowMessage(plain, false);
    QCoreApplication::processEvents();
    const double plainMs = timer.nsecsElapsed() / 1e6;
    const long beforeKb = EngineChildrenPssKb();

    std::vector<double> later;
    double firstMs = 0;
    for (int round = 0; round < 3; ++round) {
        for (const cPR3Message& rec : html) {
            timer.restart();
            QEventLoop wait;
            QTimer::singleShot(20000, &wait, &QEventLoop::quit);
            view.ShowMessage(rec, false);
            const auto done = QObject::connect(view.HtmlPane()->View(), &TMailWebView::Shown, &wait,
                                               &QEventLoop::quit);
            wait.exec();
            QObject::disconnect(done);
            const double ms = timer.nsecsElapsed() / 1e6;
            if (firstMs == 0) {
                firstMs = ms;
            } else {
                later.push_back(ms);
            }
        }
    }
    std::printf("plain text shown:            %8.1f ms (engine processes: %ld kB)\n", plainMs,
                beforeKb);
    std::printf("first HTML message shown:    %8.1f ms (engine start included)\n", firstMs);
    std::printf("later HTML messages, median: %8.1f ms over %zu\n", Median(later), later.size());
    std::printf("engine processes with a message shown: %ld kB PSS\n", EngineChildrenPssKb());
    return 0;
}
