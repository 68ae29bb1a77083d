#include "ui/compose/TfrmRedirectEmail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/personal/PersonalDialogs.h"
#include "ui/widgets/UiText.h"

namespace {

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TfrmRedirectEmail::TfrmRedirectEmail(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRedirectEmail"));
    setWindowTitle(QStringLiteral("Redirect email to another address"));
    setMinimumWidth(520);  // room for the whole title
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Enter the email where the email will be resent preserving all its fields."),
        this));
    auto* line = new QHBoxLayout;
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    btnBrowse = Button("...", "btnBrowse", this);
    line->addWidget(edtName, 1);
    line->addWidget(btnBrowse);
    layout->addLayout(line);
    auto* buttons = new QHBoxLayout;
    btnSendNow = Button("&Send Now", "btnSendNow", this);
    btnPutInUnsent = Button("Put in Unsent", "btnPutInUnsent", this);
    btnCancel = Button("&Cancel", "btnCancel", this);
    btnPutInUnsent->setDefault(true);
    buttons->addStretch(1);
    for (QPushButton* b : {btnSendNow, btnPutInUnsent, btnCancel}) buttons->addWidget(b);
    layout->addLayout(buttons);

    const auto update = [this] {
        const bool any = !edtName->text().isEmpty();
        btnSendNow->setEnabled(any);
        btnPutInUnsent->setEnabled(any);
    };
    connect(edtName, &QLineEdit::textChanged, this, update);
    update();
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        std::string addresses;
        if (!BrowseForContacts(this, addresses)) return;
        QString text = edtName->text();
        if (!text.isEmpty()) text += QLatin1Char(',');
        edtName->setText(text + ToQ(addresses));
    });
    connect(btnSendNow, &QPushButton::clicked, this, [this] {
        chosen_ = Choice::SendNow;
        accept();
    });
    connect(btnPutInUnsent, &QPushButton::clicked, this, [this] {
        chosen_ = Choice::PutInUnsent;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TfrmRedirectEmail::Address() const { return ToStd(edtName->text()); }
