/*
 * Edits how an account signs in: by password or by OAuth2. For OAuth2 the user picks a provider
 * from the OAuth2Providers() table, or "Other issuer" with its own addresses, plus a client id and
 * a sign-in panel. Load puts an account into the fields and keeps it in loaded_, and Store writes
 * the choices back on top of loaded_'s OAuth2 settings. UpdateShown runs after every combo change
 * and after Load to show only the rows that apply. The panel reads the account through account_
 * each time, and a successful button sign-in hands the tokens to TAccountTokens::Adopt.
 */
#include "ui/personal/SignInFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "personal/OAuth2Providers.h"
#include "runs/AccountTokens.h"
#include "ui/personal/AccountWindowParts.h"
#include "ui/personal/OAuth2SignInPanel.h"
#include "ui/widgets/UiText.h"

namespace {

// Completes the account's OAuth2 settings from the options file and the packager's clients file.
TOAuth2Settings CompleteSettings(const cAccount& account) {
    return CompleteOAuth2Settings(account.OAuth2, Locations().OptionsFile,
                                  PackagerOAuth2ClientsFile());
}

}  // namespace

TSignInFields::TSignInFields(QWidget* parent, std::function<cAccount()> account)
    : QWidget(parent), account_(std::move(account)) {
    cboSignIn = new QComboBox(this);
    cboSignIn->setObjectName(QStringLiteral("cboSignIn"));
    // Index 0 is password and index 1 is OAuth2; UpdateShown, Load and Store all rely on this
    // order.
    cboSignIn->addItems({QStringLiteral("Password"), QStringLiteral("OAuth2 in the browser")});
    oauth2_ = new QWidget(this);
    cboOAuth2Provider = new QComboBox(oauth2_);
    cboOAuth2Provider->setObjectName(QStringLiteral("cboOAuth2Provider"));
    for (const TOAuth2Provider& row : OAuth2Providers())
        cboOAuth2Provider->addItem(ToQ(row.Title), ToQ(row.Name));
    // The last row carries empty data, so an empty Provider() means the account's own issuer.
    cboOAuth2Provider->addItem(QStringLiteral("Other issuer"), QString());
    edtOAuth2AuthorizationURL = NewEdit(oauth2_, "edtOAuth2AuthorizationURL");
    edtOAuth2TokenURL = NewEdit(oauth2_, "edtOAuth2TokenURL");
    edtOAuth2ClientID = NewEdit(oauth2_, "edtOAuth2ClientID");
    lblOAuth2Note = NewWrappedNote(oauth2_, "lblOAuth2Note");
    signIn = new TOAuth2SignInPanel(
        oauth2_, [this] { return CompleteSettings(account_()); },
        [this] { return account_().Email; },
        [this](const TTokenGrant& grant) {
            const DataLocations& where = Locations();
            TAccountTokens::Instance().Adopt(where.AccountsFile, where.OptionsFile, account_(),
                                             grant);
        });
    auto* form = new QFormLayout(oauth2_);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Provider"), cboOAuth2Provider);
    form->addRow(QStringLiteral("Authorization address"), edtOAuth2AuthorizationURL);
    form->addRow(QStringLiteral("Token address"), edtOAuth2TokenURL);
    form->addRow(QStringLiteral("Client id"), edtOAuth2ClientID);
    form->addRow(lblOAuth2Note);
    form->addRow(signIn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cboSignIn);
    layout->addWidget(oauth2_);
    connect(cboSignIn, &QComboBox::currentIndexChanged, this, [this] { UpdateShown(); });
    connect(cboOAuth2Provider, &QComboBox::currentIndexChanged, this, [this] { UpdateShown(); });
    // This first call sets the initial visibility, since no index change has happened yet.
    UpdateShown();
}

std::string TSignInFields::Provider() const {
    // The current row's data, which is the provider's Name, or empty for "Other issuer".
    return ToStd(cboOAuth2Provider->currentData().toString());
}

void TSignInFields::UpdateShown() {
    oauth2_->setVisible(cboSignIn->currentIndex() == 1);
    // The address rows show only for "Other issuer".
    const bool ownIssuer = Provider().empty();
    auto* form = static_cast<QFormLayout*>(oauth2_->layout());
    form->setRowVisible(edtOAuth2AuthorizationURL, ownIssuer);
    form->setRowVisible(edtOAuth2TokenURL, ownIssuer);
    // Settings with only Provider set give the client id sentence for the chosen row before
    // anything is stored.
    TOAuth2Settings settings;
    settings.Provider = Provider();
    lblOAuth2Note->setText(ToQ(OAuth2ClientIdSentence(settings)));
    // Room for the wrapped sentence and the rows shown now.
    if (isVisible()) window()->adjustSize();
}

void TSignInFields::Load(const cAccount& account) {
    loaded_ = account;
    // Setting an index already runs UpdateShown through the signal; the call at the end covers the
    // case where neither index changed.
    cboSignIn->setCurrentIndex(account.OAuth2SignIn ? 1 : 0);
    // An account without a provider or addresses of its own starts at the first row.
    const TOAuth2Provider* row = FindOAuth2Provider(account.OAuth2.Provider);
    // For example, an empty provider with no authorization address gives the first table row,
    // while an unknown provider with an authorization address leaves row null and goes to "Other
    // issuer".
    if (!row && account.OAuth2.AuthorizationUrl.empty()) row = &OAuth2Providers().front();
    const int index = cboOAuth2Provider->findData(row ? ToQ(row->Name) : QString());
    // When findData finds nothing (-1), the last row, "Other issuer", is used.
    cboOAuth2Provider->setCurrentIndex(index >= 0 ? index : cboOAuth2Provider->count() - 1);
    edtOAuth2AuthorizationURL->setText(ToQ(account.OAuth2.AuthorizationUrl));
    edtOAuth2TokenURL->setText(ToQ(account.OAuth2.TokenUrl));
    edtOAuth2ClientID->setText(ToQ(account.OAuth2.ClientId));
    UpdateShown();
}

void TSignInFields::Store(cAccount& account) const {
    account.OAuth2SignIn = cboSignIn->currentIndex() == 1;
    // Starting from the loaded OAuth2 settings keeps anything not edited here, such as the scopes
    // of an unchanged provider.
    account.OAuth2 = loaded_.OAuth2;
    if (!account.OAuth2SignIn) return;  // the OAuth2 settings stay as they were
    account.OAuth2.Provider = Provider();
    // A table row gives its own addresses unless the account named others for it.
    const bool ownAddresses = Provider().empty() || SameText(Provider(), loaded_.OAuth2.Provider);
    // For example, an account loaded with provider A and its own addresses keeps the typed
    // addresses while A stays chosen; switching to B empties them.
    account.OAuth2.AuthorizationUrl =
        ownAddresses ? ToStd(edtOAuth2AuthorizationURL->text().trimmed()) : std::string();
    account.OAuth2.TokenUrl =
        ownAddresses ? ToStd(edtOAuth2TokenURL->text().trimmed()) : std::string();
    account.OAuth2.ClientId = ToStd(edtOAuth2ClientID->text().trimmed());
    // Choosing a different provider drops the scopes that were loaded for the old one.
    if (!SameText(Provider(), loaded_.OAuth2.Provider)) account.OAuth2.Scopes.clear();
}
