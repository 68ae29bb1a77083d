/*
 * Builds the redirect prompt on the add-item template. It adds a browse button beside the address
 * line and a "Send Now" button before the template's OK, which becomes "Put in Unsent". Send Now
 * sets a flag and accepts. Chosen() then reads the dialog result and that flag to tell the three
 * outcomes apart.
 */
#include "ui/compose/TfrmRedirectEmail.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "ui/personal/PersonalDialogs.h"
#include "ui/widgets/UiText.h"

TfrmRedirectEmail::TfrmRedirectEmail(QWidget* parent)
    : TfrmAddItemTemplate(
          QStringLiteral("Redirect email"), QStringLiteral("Redirect email to another address"),
          QStringLiteral(
              "Enter the email where the email will be resent preserving all its fields."),
          false, parent) {
    setObjectName(QStringLiteral("frmRedirectEmail"));
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setAutoDefault(false);
    editRow_->addWidget(btnBrowse);
    btnSendNow = new QPushButton(QStringLiteral("&Send Now"), this);
    btnSendNow->setObjectName(QStringLiteral("btnSendNow"));
    btnSendNow->setAutoDefault(false);
    btnSendNow->setEnabled(false);
    // Inserting at the OK button's index puts Send Now just to its left and moves OK one place
    // right.
    buttonRow_->insertWidget(buttonRow_->indexOf(btnOK), btnSendNow);
    btnPutInUnsent = btnOK;
    btnPutInUnsent->setText(QStringLiteral("Put in Unsent"));
    btnPutInUnsent->setObjectName(QStringLiteral("btnPutInUnsent"));

    connect(edtName, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnSendNow->setEnabled(!text.isEmpty()); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        std::string addresses;
        // A cancelled browse leaves the field as it was. Chosen addresses are appended after a
        // comma, so "a@x" plus "b@y" gives "a@x,b@y".
        if (!BrowseForContacts(this, addresses)) return;
        QString text = edtName->text();
        if (!text.isEmpty()) text += QLatin1Char(',');
        edtName->setText(text + ToQ(addresses));
    });
    connect(btnSendNow, &QPushButton::clicked, this, [this] {
        // Set before accept() so that Chosen() sees it once the dialog returns.
        sendNow_ = true;
        accept();
    });
}

TfrmRedirectEmail::Choice TfrmRedirectEmail::Chosen() const {
    // Any close other than accept counts as Cancel. An accept without Send Now is the OK button,
    // that is, Put in Unsent.
    if (result() != QDialog::Accepted) return Choice::Cancel;
    return sendNow_ ? Choice::SendNow : Choice::PutInUnsent;
}

std::string TfrmRedirectEmail::Address() const { return ToStd(edtName->text()); }
