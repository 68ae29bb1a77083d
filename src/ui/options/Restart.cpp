/*
 * Keeps one process-wide restart flag and, through StartAgain, starts a detached copy of this
 * executable pointed only at the settings folder in use.
 */
#include "ui/options/Restart.h"

#include <QCoreApplication>
#include <QProcess>
#include <atomic>

#include "app/Locations.h"
#include "ui/widgets/UiText.h"

namespace {

std::atomic<bool> restartWanted{false};

}  // namespace

void RequestRestart(bool wanted) { restartWanted = wanted; }

bool RestartRequested() { return restartWanted; }

QStringList RestartArguments() { return {QStringLiteral("--home"), ToQ(Locations().AppDir)}; }

bool StartAgain() {
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), RestartArguments());
}
