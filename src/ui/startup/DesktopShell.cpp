/*
 * Carries out the desktop requests by starting detached processes or handing addresses to Qt's
 * desktop services. None of these calls waits for what it starts.
 */
#include "ui/startup/DesktopShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace {

QString SoundPlayer() {
    // The search runs once per process. The first of pw-play, paplay and aplay found on PATH wins,
    // and an empty result stays empty for the rest of the run.
    static const QString player = [] {
        for (const char* name : {"pw-play", "paplay", "aplay"}) {
            QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!found.isEmpty()) return found;
        }
        return QString();
    }();
    return player;
}

}  // namespace

void DesktopShell::PlaySoundFile(const std::string& file) {
    const QString path = QString::fromStdString(file);
    // An empty name, a missing or non-regular file, or no player means silence with no report.
    if (path.isEmpty() || !QFileInfo(path).isFile() || SoundPlayer().isEmpty()) return;
    QProcess::startDetached(SoundPlayer(), {path});
}

void DesktopShell::OpenWithDefaultHandler(const std::string& address) {
    // fromUserInput turns a bare host into a web URL and a local path into a file URL, so both
    // reach a handler.
    QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(address)));
}

void DesktopShell::StartProgram(const std::string& program,
                                const std::vector<std::string>& arguments) {
    QStringList args;
    for (const auto& a : arguments) args << QString::fromStdString(a);
    QProcess::startDetached(QString::fromStdString(program), args);
}
