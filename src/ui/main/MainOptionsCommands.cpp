/*
 * The options dialog and the Help menu's web pages. The dialog's changes are applied only after
 * OK; a new mail folder then asks whether to restart now.
 */
#include "ui/main/MainOptionsCommands.h"

#include "app/Desktop.h"
#include "app/Shell.h"
#include "ui/main/TfrmMain.h"
#include "ui/options/Restart.h"
#include "ui/options/TfrmOptions.h"
#include "ui/widgets/UiPictures.h"

namespace {

void ShowOptionsDialog(TfrmMain& window) {
    TfrmOptions dialog(window.Prompter(), &window);
    // Cancel applies nothing.
    if (dialog.exec() == QDialog::Accepted) ApplyOptionChanges(window, dialog.Changes());
}

}  // namespace

void ApplyOptionChanges(TfrmMain& window, const OptionChanges& changes) {
    // Fonts are applied before the mail folder check, so they follow on every OK.
    window.ApplyOptions(changes.windowFonts);
    if (!changes.mailFolder) return;
    const PromptAnswer answer = window.Prompter().Ask(
        "Restart",
        "Post Rider uses the new mail folder from its next start. Do you want to restart it "
        "now?",
        PromptButtons::YesNo, PromptIcon::Question);
    // Any other answer keeps the program running with the old folder until its next start.
    if (answer != PromptAnswer::Yes) return;
    // The restart is requested before the window closes.
    RequestRestart();
    window.close();
}

std::vector<TActionRow> OptionsCommandRows(TfrmMain& window) {
    using K = QKeySequence;
    return {
        {"mnuOptions", "Options", K(Qt::CTRL | Qt::Key_O), [&window] { ShowOptionsDialog(window); },
         0, 0, CommandPicture("preferences-system", QStyle::SP_FileDialogListView)},
        {"mnuVisitHomePage", "&Visit Home Page", K(), [] { OpenURL(kHomePageUrl); }},
        {"mnuTechSupport", "&Tech support list", K(), [] { OpenURL(kTechSupportUrl); }},
        {"mnuBeNotified", "&Be notified of updates", K(), [] { OpenURL(kUpdatesUrl); }},
    };
}
