/*
 * Shows the OAuth2 part of a new account. Show takes the account and hides the client id field and
 * its note when HasOAuth2Client finds a client already configured. The panel builds its settings
 * from Account(), so a typed client id is used only when the account has none of its own. Both the
 * button and SignIn store the tokens in grant_ and emit SignedIn.
 */
#include "ui/personal/SetupSignIn.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/Locations.h"
#include "personal/OAuth2Providers.h"
#include "ui/personal/AccountWindowParts.h"
#include "ui/personal/OAuth2SignInPanel.h"
#include "ui/widgets/UiText.h"

TSetupSignIn::TSetupSignIn(QWidget* parent) : QWidget(parent) {
    edtOAuth2ClientID = NewEdit(this, "edtOAuth2ClientID");
    lblOAuth2Note = NewWrappedNote(this, "lblOAuth2Note");
    panel = new TOAuth2SignInPanel(
        this,
        [this] {
            // The settings are built again for each sign-in, so a client id typed after Show is
            // used.
            return CompleteOAuth2Settings(Account().OAuth2, Locations().OptionsFile,
                                          PackagerOAuth2ClientsFile());
        },
        [this] { return account_.Email; },
        [this](const TTokenGrant& grant) {
            grant_ = grant;
            emit SignedIn();
        });
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Client id"), edtOAuth2ClientID);
    form->addRow(lblOAuth2Note);
    form->addRow(panel);
}

void TSetupSignIn::Show(const cAccount& account) {
    account_ = account;
    // The earlier grant is cleared so Grant() never returns tokens from a previous account.
    grant_.reset();
    const bool configured =
        HasOAuth2Client(account.OAuth2, Locations().OptionsFile, PackagerOAuth2ClientsFile());
    // The cast holds because the constructor set a QFormLayout on this widget.
    static_cast<QFormLayout*>(layout())->setRowVisible(edtOAuth2ClientID, !configured);
    lblOAuth2Note->setText(ToQ(OAuth2ClientIdSentence(account.OAuth2)));
    lblOAuth2Note->setVisible(!configured);
}

cAccount TSetupSignIn::Account() const {
    cAccount a = account_;
    // The account's own client id wins; the typed one is trimmed, and an empty field leaves the id
    // empty.
    if (a.OAuth2.ClientId.empty()) a.OAuth2.ClientId = ToStd(edtOAuth2ClientID->text().trimmed());
    return a;
}

bool TSetupSignIn::SignIn() {
    std::optional<TTokenGrant> grant = panel->SignIn();
    // On failure or Stop, grant_ and the signal are left untouched.
    if (!grant) return false;
    grant_ = std::move(grant);
    emit SignedIn();
    return true;
}
