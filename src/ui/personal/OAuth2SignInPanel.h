// The "Sign in" button of an account that signs in with OAuth2, and what shows while the
// sign-in runs in the user's own browser: the wait with its time-out, a Stop button, and
// how it ended. The sign-in is the core's (TOAuth2SignIn); it runs on the window's thread
// with the window's pump, so the window keeps answering while it waits. Hiding the panel
// (its window closed) stops a sign-in in progress.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "personal/OAuth2SignIn.h"

class QLabel;
class QPushButton;

class TOAuth2SignInPanel : public QWidget {
    Q_OBJECT
  public:
    // The complete settings to sign in with (throws EOAuth2Error naming what is missing).
    using TSettings = std::function<TOAuth2Settings()>;
    using TSignedIn = std::function<void(const TTokenGrant& grant)>;

    // `loginHint` gives the account's address; `signedIn` takes the tokens of a sign-in
    // started with the button.
    TOAuth2SignInPanel(QWidget* parent, TSettings settings, std::function<std::string()> loginHint,
                       TSignedIn signedIn = {});
    ~TOAuth2SignInPanel() override;

    // How the browser is opened; tests play it. Unset: the desktop's default browser.
    static void SetBrowser(TOAuth2SignIn::TOpenBrowser browser);

    // Signs in now and waits; the tokens, or nullopt with the reason shown.
    std::optional<TTokenGrant> SignIn();
    void Stop();
    bool Running() const { return running_; }

    QPushButton* btnSignIn;
    QPushButton* btnStopSignIn;
    QLabel* lblSignIn;

  signals:
    // A sign-in started (true) or ended (false).
    void RunningChanged(bool running);

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    bool OpenBrowser(const std::string& url);
    void SetRunning(bool running);

    TSettings settings_;
    std::function<std::string()> loginHint_;
    TSignedIn signedIn_;
    TOAuth2SignIn* signIn_ = nullptr;  // while one runs
    bool running_ = false;
    bool stopped_ = false;
};
