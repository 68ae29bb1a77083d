#include "ui/startup/StartupSequence.h"

#include <QApplication>
#include <iostream>
#include <memory>

#include "app/CommandLine.h"
#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "app/Shell.h"
#include "personal/cAccounts.h"
#include "ui/main/TfrmMain.h"
#include "ui/options/Restart.h"
#include "ui/personal/AccountDialogs.h"
#include "ui/personal/DesktopSignIn.h"
#include "ui/startup/DesktopShell.h"
#include "ui/startup/SingleInstance.h"
#include "ui/startup/StartupHandOff.h"
#include "ui/startup/TfrmFirstRunWizard.h"
#include "ui/startup/TfrmStartupPasswdPrompt.h"
#include "ui/widgets/TfrmErrorDialog.h"

namespace {

// Keeps the desktop services installed for the life of the program and removes them
// before they are destroyed.
class DesktopServices {
  public:
    DesktopServices() {
        SetErrorSink(&sink_);
        SetShell(&shell_);
    }
    ~DesktopServices() {
        SetShell(nullptr);
        SetErrorSink(nullptr);
    }
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

  private:
    ErrorDialogSink sink_;
    DesktopShell shell_;
};

std::vector<std::string> ToStdStrings(const QStringList& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.toStdString());
    return out;
}

// Works out every location and asks for the data folder on the first run. Returns
// false when the user cancelled the wizard; `firstRun` tells whether it ran.
bool InitDataLocations(const std::string& home, bool& firstRun) {
    firstRun = false;
    if (!InitLocations(home).MailDir.empty()) return true;
    if (!RunFirstRunWizard()) return false;
    firstRun = true;
    return true;
}

// A new user has no account: the first start offers one at once. Cancelling leaves the
// program as it is, usable without an account.
void OfferFirstAccount(bool firstRun, QWidget* parent) {
    try {
        if (firstRun &&
            cAccounts(Locations().AccountsFile, Locations().OptionsFile).Names().empty())
            CreateNewAccount(parent);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while looking for accounts.");
    }
}

int RunOnce(const QStringList& arguments, const TProgramParts& parts) {
    std::vector<std::string> args = ToStdStrings(arguments);
    bool homeOk = true;
    const std::string home = ExtractHomeOption(args, homeOk);
    if (!homeOk) {
        std::cerr << "postrider: --home needs a folder\n";
        return 2;
    }
    DesktopServices services;

    bool firstRun = false;
    if (!InitDataLocations(home, firstRun)) return 0;  // wizard cancelled: nothing written

    StartupRequest request;
    ParseCommandLine(args, request);
    TSingleInstance instance(Locations().AppDir);
    if (instance.HandOffOrListen(request, Locations().TempInfoFile)) {
        return instance.HandOffFailed() ? 1 : 0;
    }
    VerifyDefaultMailClientOnDesktop();

    if (ReadOption(opt::PromptStartupPwd) && !CheckStartupPassword()) return 0;

    TProgram program(parts);
    TDesktopSignIn signIn(&program.Main());
    ServeLaterStarts(instance, program);
    OfferFirstAccount(firstRun, &program.Main());
    ComposeOnStart(request, program.Opener());
    program.Main().ShowAtStart(request.CheckMailOnStart);
    return QApplication::exec();
}

}  // namespace

int RunPostRider(const QStringList& arguments, const TProgramParts& parts) {
    const int code = RunOnce(arguments, parts);
    // The windows are closed and the socket of this instance is gone: the new process
    // becomes the running instance.
    if (RestartRequested() && !StartAgain()) std::cerr << "postrider: could not start again\n";
    return code;
}
