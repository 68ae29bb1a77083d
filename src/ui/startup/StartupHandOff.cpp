/*
 * Joins start-up to the desktop. It checks the mailto: registration for the settings folder in
 * use, routes the messages of later starts into the program's main window or opener, and defers a
 * command-line composition until the event loop runs.
 */
#include "ui/startup/StartupHandOff.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include "app/DefaultMailClient.h"
#include "app/HandOff.h"
#include "app/Locations.h"
#include "app/XdgMailClient.h"
#include "personal/StartupComposition.h"
#include "ui/main/TfrmMain.h"
#include "ui/startup/Program.h"
#include "ui/startup/SingleInstance.h"
#include "ui/widgets/CompositionOpener.h"
#include "ui/widgets/QtPrompter.h"

void VerifyDefaultMailClientOnDesktop() {
    TQtPrompter prompter;
    // A link followed on the desktop must reach this settings folder, not the default one.
    const std::string home = RegistrationHome(Locations().AppDir, AppDirSourcesFromEnvironment(""));
    VerifyDefaultMailClient(prompter, XdgDirs::FromEnvironment(),
                            QCoreApplication::applicationFilePath().toStdString(), home);
}

void ServeLaterStarts(TSingleInstance& instance, TProgram& program) {
    // The handler keeps `program` by reference, so messages delivered after the program is
    // destroyed would reach a dead object; the program must outlive the delivery of messages.
    instance.SetHandler([&program](HandOffMessage message, const StartupRequest& request) {
        if (message == HandOffMessage::CheckMail) {
            TfrmMain& main = program.Main();
            main.showNormal();
            main.raise();
            main.activateWindow();
            main.mnuCheckMail->trigger();
        } else {
            program.Opener().OpenComposition(CompositionFromStartup(request));
        }
    });
}

void ComposeOnStart(const StartupRequest& request, ICompositionOpener& opener) {
    if (!request.ComposeOnStart) return;
    // A zero-delay timer opens the composition on the event loop's first pass, after ShowAtStart.
    // The request is copied because the caller's copy may be gone by then.
    QTimer::singleShot(
        0, [request, &opener] { opener.OpenComposition(CompositionFromStartup(request)); });
}
