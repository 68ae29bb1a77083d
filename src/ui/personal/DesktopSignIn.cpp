/*
 * Hooks the desktop into the shared token client for the lifetime of a TDesktopSignIn. The
 * constructor installs an event pump on TAccountTokens::Http() and a sign-in-again callback on
 * TAccountTokens::Instance(). The destructor clears both, so the object must outlive any token
 * work that could call back into it. SignInAgain asks the user first, then shows a small window
 * holding a TOAuth2SignInPanel and runs that panel's sign-in on the spot.
 */
#include "ui/personal/DesktopSignIn.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QVBoxLayout>

#include "app/Locations.h"
#include "personal/cAccounts.h"
#include "runs/AccountTokens.h"
#include "ui/personal/OAuth2SignInPanel.h"
#include "ui/widgets/QtPrompter.h"
#include "ui/widgets/UiText.h"

namespace {

// The window thread is the thread the QApplication object lives on.
bool OnWindowThread() { return QThread::currentThread() == QApplication::instance()->thread(); }

std::string AccountAddress(const std::string& account) {
    try {
        return cAccounts(Locations().AccountsFile, Locations().OptionsFile)
            .Read(account, false)
            .Email;
    } catch (const std::exception&) {
        // An account that cannot be read gives an empty address.
        return {};  // the sign-in goes on without a hint
    }
}

}  // namespace

TDesktopSignIn::TDesktopSignIn(QWidget* parent, IPrompter* prompter)
    : parent_(parent), prompter_(prompter) {
    TAccountTokens::Http().SetPump([] {
        // Each pump call handles events for at most 20 ms, and only on the window thread; on any
        // other thread it does nothing.
        if (OnWindowThread()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    });
    TAccountTokens::Instance().SetSignInAgain(
        [this](const std::string& account, const TOAuth2Settings& settings) {
            return SignInAgain(account, settings);
        });
}

TDesktopSignIn::~TDesktopSignIn() {
    // The callback is removed first, so no later refresh can call into this destroyed object.
    TAccountTokens::Instance().SetSignInAgain({});
    TAccountTokens::Http().SetPump({});
}

std::optional<TTokenGrant> TDesktopSignIn::SignInAgain(const std::string& account,
                                                       const TOAuth2Settings& settings) {
    // Off the window thread the answer is nullopt, without asking.
    if (!OnWindowThread()) return std::nullopt;
    TQtPrompter desktop(parent_);
    // The local desktop prompter is used only when none was given, and it lives only for this
    // call.
    IPrompter& prompter = prompter_ ? *prompter_ : desktop;
    if (prompter.Ask("Sign in again", SignInAgainQuestion(account), PromptButtons::YesNo,
                     PromptIcon::Question) != PromptAnswer::Yes)
        return std::nullopt;
    QDialog window(parent_);
    window.setObjectName(QStringLiteral("frmSignInAgain"));
    window.setWindowTitle(QStringLiteral("Sign in: ") + ToQ(account));
    const std::string hint = AccountAddress(account);
    // The lambdas capture copies of settings and hint, so the panel does not depend on the
    // caller's references.
    auto* panel = new TOAuth2SignInPanel(
        &window, [settings] { return settings; }, [hint] { return hint; });
    (new QVBoxLayout(&window))->addWidget(panel);
    window.show();
    // The window is shown without a modal loop; SignIn pumps events itself until the sign-in ends.
    // When the function returns, the window and its panel are destroyed.
    std::optional<TTokenGrant> grant = panel->SignIn();
    return grant;
}
