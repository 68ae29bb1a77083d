// How an account signs in, for the account properties window: with its password, or with
// OAuth2 through a provider of the table or an issuer of its own (its authorization and
// token addresses), with a client id; the one sentence that says where a client id comes
// from; and the "Sign in" button that signs the account in again in the user's browser.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "personal/cAccounts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TOAuth2SignInPanel;

class TSignInFields : public QWidget {
    Q_OBJECT
  public:
    // `account` gives the account as the window's edits describe it, for the sign-in.
    TSignInFields(QWidget* parent, std::function<cAccount()> account);
    void Load(const cAccount& account);
    // Fills OAuth2SignIn and, for OAuth2, the settings the fields show; what they do not
    // show (secret, scopes, mechanism) stays as loaded, and all of them with a password.
    void Store(cAccount& account) const;

    QComboBox* cboSignIn;          // 0 password, 1 OAuth2
    QComboBox* cboOAuth2Provider;  // the table's providers, then "Other issuer"
    QLineEdit* edtOAuth2AuthorizationURL;
    QLineEdit* edtOAuth2TokenURL;
    QLineEdit* edtOAuth2ClientID;
    QLabel* lblOAuth2Note;
    TOAuth2SignInPanel* signIn;

  private:
    void UpdateShown();
    // The row name chosen; empty for an issuer of its own.
    std::string Provider() const;

    std::function<cAccount()> account_;
    QWidget* oauth2_;
    cAccount loaded_;
};
