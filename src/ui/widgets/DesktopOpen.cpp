/*
 * Opens a file through xdg-open when it is on the PATH, and through QDesktopServices otherwise,
 * turning failure into one of two messages for the user. The xdg-open process runs on its own and
 * reports through its finished and errorOccurred signals. It deletes itself once either signal has
 * settled the outcome.
 */
#include "ui/widgets/DesktopOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "app/ErrorLog.h"

namespace {

// xdg-open's exit codes: 2 the file does not exist, 3 no program or tool was found for
// it, 4 opening failed.
constexpr int kNoSuchFile = 2;
constexpr int kNothingFound = 3;
constexpr int kOpeningFailed = 4;

// Exit code 2 gives the "no longer there" message with the full path. Every other code gives the
// "no program" message, which names only the file.
void ReportNotOpened(const QString& path, int exitCode) {
    const std::string name = QFileInfo(path).fileName().toStdString();
    if (exitCode == kNoSuchFile) {
        ReportError("The file '" + name + "' could not be opened: it is no longer there (" +
                    path.toStdString() + ").");
        return;
    }
    ReportError("No program to open '" + name +
                "' is installed or set on this computer. Install a viewer for files of this "
                "kind, or save the file and open it with a program of your choice.");
}

}  // namespace

void OpenFileOnDesktop(const QString& path) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // The fallback gives only success or failure, and failure is reported as if nothing was
        // found.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            ReportNotOpened(path, kNothingFound);
        return;
    }
    // Without a parent: a viewer that the opener waits for must not end with a window.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({path});
    // Output from the opener and from the viewer it starts is discarded.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, path](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // Exit codes outside 2 to 4, and abnormal exits, end without a report.
                         if (status == QProcess::NormalExit && exitCode >= kNoSuchFile &&
                             exitCode <= kOpeningFailed) {
                             ReportNotOpened(path, exitCode);
                         }
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, path](QProcess::ProcessError error) {
                         // Other errors leave the cleanup to finished. Only a failed start, after
                         // which finished is not emitted, deletes the process here.
                         if (error != QProcess::FailedToStart) return;
                         process->deleteLater();
                         ReportNotOpened(path, kNothingFound);
                     });
    process->start();
}
