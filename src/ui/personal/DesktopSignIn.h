// What the program adds to the accounts' OAuth2 tokens while it runs: the token client
// gets the window's pump (a slow provider never freezes a window), and a refresh the
// provider refused asks the user, once, whether to sign in again in the browser, then runs
// that sign-in with a small window that shows the wait and a Stop button. Installed for
// the life of one object; the command line installs nothing and only says that a new
// sign-in is needed.
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "personal/OAuth2Flow.h"

class IPrompter;

class TDesktopSignIn {
  public:
    // `parent` (may be null) centres the question and the window; `prompter` (not owned,
    // null: the desktop's message boxes) asks the question.
    explicit TDesktopSignIn(QWidget* parent, IPrompter* prompter = nullptr);
    ~TDesktopSignIn();
    TDesktopSignIn(const TDesktopSignIn&) = delete;
    TDesktopSignIn& operator=(const TDesktopSignIn&) = delete;

    // The new sign-in of `account`: asked first; nullopt when declined, stopped or failed,
    // and always off the window thread (a worker cannot show windows).
    std::optional<TTokenGrant> SignInAgain(const std::string& account,
                                           const TOAuth2Settings& settings);

  private:
    QPointer<QWidget> parent_;
    IPrompter* prompter_;
};
