// The OAuth2 part of the "Create new account" window, for an account whose provider signs
// in with OAuth2: the client id when none is configured for the provider, the sentence
// that says where one comes from, and the "Sign in" button with its wait and Stop button.
#pragma once

#include <QWidget>
#include <optional>

#include "personal/OAuth2Flow.h"
#include "personal/cAccounts.h"

class QLabel;
class QLineEdit;
class TOAuth2SignInPanel;

class TSetupSignIn : public QWidget {
    Q_OBJECT
  public:
    explicit TSetupSignIn(QWidget* parent);

    // Shows the sign-in of `account` (as found, OAuth2SignIn set); forgets an earlier one.
    void Show(const cAccount& account);
    // The account with the client id typed here.
    cAccount Account() const;
    // Signs in now (the button does the same); true when signed in.
    bool SignIn();
    // The tokens of the last sign-in, if any.
    const std::optional<TTokenGrant>& Grant() const { return grant_; }

    QLineEdit* edtOAuth2ClientID;
    QLabel* lblOAuth2Note;
    TOAuth2SignInPanel* panel;

  signals:
    void SignedIn();

  private:
    cAccount account_;
    std::optional<TTokenGrant> grant_;
};
