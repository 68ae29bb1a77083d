/*
 * Runs an OAuth2 sign-in from a button and shows its progress. SignIn marks the panel running and
 * makes a CurlHttpClient whose pump processes window events and cancels the request once stopped_
 * is set. It then runs TOAuth2SignIn on the window thread, with signIn_ pointing at it so Stop can
 * reach it. Stop comes from the Stop button, from hiding the panel or from the destructor.
 * SetRunning keeps the buttons and RunningChanged in step with running_. The browser opener is one
 * static shared by every panel.
 */
#include "ui/personal/OAuth2SignInPanel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "transport/HttpClient.h"
#include "ui/personal/AccountWindowParts.h"
#include "ui/widgets/UiText.h"

namespace {

TOAuth2SignIn::TOpenBrowser& Browser() {
    // One opener for the whole program, set through SetBrowser; while it is empty, OpenBrowser
    // uses the desktop.
    static TOAuth2SignIn::TOpenBrowser browser;
    return browser;
}

// Handles pending events for at most 20 ms, so each pump call returns quickly.
void PumpEvents() { QApplication::processEvents(QEventLoop::AllEvents, 20); }

}  // namespace

TOAuth2SignInPanel::TOAuth2SignInPanel(QWidget* parent, TSettings settings,
                                       std::function<std::string()> loginHint, TSignedIn signedIn)
    : QWidget(parent),
      settings_(std::move(settings)),
      loginHint_(std::move(loginHint)),
      signedIn_(std::move(signedIn)) {
    btnSignIn = NewButton(this, "btnSignIn", QStringLiteral("S&ign in"));
    btnStopSignIn = NewButton(this, "btnStopSignIn", QStringLiteral("St&op"));
    lblSignIn = new QLabel(this);
    lblSignIn->setObjectName(QStringLiteral("lblSignIn"));
    lblSignIn->setTextFormat(Qt::PlainText);
    lblSignIn->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblSignIn->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(btnSignIn);
    layout->addWidget(btnStopSignIn);
    layout->addWidget(lblSignIn, 1);
    connect(btnSignIn, &QPushButton::clicked, this, [this] {
        std::optional<TTokenGrant> grant = SignIn();
        // Only a successful sign-in started by the button reaches signedIn_; a direct SignIn call
        // returns the tokens to its caller instead.
        if (grant && signedIn_) signedIn_(*grant);
    });
    connect(btnStopSignIn, &QPushButton::clicked, this, [this] { Stop(); });
    // The panel starts idle, with Sign in enabled and Stop hidden.
    SetRunning(false);
}

// Stops a sign-in still in progress, because signIn_ points at an object on SignIn's stack.
TOAuth2SignInPanel::~TOAuth2SignInPanel() { Stop(); }

void TOAuth2SignInPanel::SetBrowser(TOAuth2SignIn::TOpenBrowser browser) {
    Browser() = std::move(browser);
}

void TOAuth2SignInPanel::SetRunning(bool running) {
    running_ = running;
    btnSignIn->setEnabled(!running);
    btnStopSignIn->setVisible(running);
    emit RunningChanged(running);
}

void TOAuth2SignInPanel::Stop() {
    // The flag makes the HTTP pump cancel the client on its next call; the core sign-in is told
    // directly only while signIn_ is set.
    stopped_ = true;
    if (signIn_) signIn_->Stop();
}

void TOAuth2SignInPanel::hideEvent(QHideEvent* event) {
    Stop();
    QWidget::hideEvent(event);
}

bool TOAuth2SignInPanel::OpenBrowser(const std::string& url) {
    const bool opened =
        Browser() ? Browser()(url)
                  : QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url)));
    // TOAuth2SignIn::kTimeout is turned into a whole number of minutes for the text.
    const auto minutes = std::chrono::minutes(TOAuth2SignIn::kTimeout).count();
    // The address stays readable: a browser may have been started that shows nothing.
    lblSignIn->setText((opened ? QStringLiteral("Waiting for the sign-in in your browser (at "
                                                "most %1 minutes). If no browser opened, open "
                                                "this address: %2")
                               : QStringLiteral("Open this address in your browser to sign in "
                                                "(within %1 minutes): %2"))
                           .arg(minutes)
                           .arg(ToQ(url)));
    return opened;
}

std::optional<TTokenGrant> TOAuth2SignInPanel::SignIn() {
    // A call made while a sign-in runs, for example through pumped events, returns nullopt at
    // once.
    if (running_) return std::nullopt;
    // Resetting the flag keeps an earlier Stop from cancelling this sign-in.
    stopped_ = false;
    SetRunning(true);
    CurlHttpClient http;
    http.SetPump([&http, this] {
        PumpEvents();
        // Cancelling the client is how a Stop reaches a request that is still waiting.
        if (stopped_) http.Cancel();
    });
    std::optional<TTokenGrant> grant;
    try {
        // settings_ may throw when something is missing; the catch below shows the message, and
        // the login hint is empty when no callback was given.
        TOAuth2SignIn signIn(http, settings_(), loginHint_ ? loginHint_() : std::string());
        signIn_ = &signIn;
        grant = signIn.Run([this](const std::string& url) { return OpenBrowser(url); }, PumpEvents);
        // signIn_ is cleared on both paths, so Stop never calls an object that has gone out of
        // scope.
        signIn_ = nullptr;
        lblSignIn->setText(QStringLiteral("Signed in."));
    } catch (const std::exception& e) {
        signIn_ = nullptr;
        // The exception's text is the reason shown, and grant stays nullopt.
        lblSignIn->setText(ToQ(e.what()));
    }
    SetRunning(false);
    return grant;
}
