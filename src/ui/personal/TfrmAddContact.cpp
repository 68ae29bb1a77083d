/*
 * Asks for a new contact's name, address and group without writing anything itself. The caller
 * reads edtName, edtEMail and ChosenGroup after the dialog is accepted. The group list comes from
 * FillGroupList, and the group passed in is focused when it is found.
 */
#include "ui/personal/TfrmAddContact.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/personal/ContactPictures.h"
#include "ui/widgets/UiText.h"

TfrmAddContact::TfrmAddContact(const std::string& group, const std::string& address,
                               const std::string& name, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmAddContact"));
    setWindowTitle(QStringLiteral("New contact"));
    auto* title = new QLabel(QStringLiteral("Add new contact window"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* text = new QLabel(QStringLiteral("Please type the name and e-mail of the contact here "
                                           "below. You will be able to modify other properties "
                                           "later on."),
                            this);
    text->setWordWrap(true);
    edtName = new QLineEdit(ToQ(name), this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtEMail = new QLineEdit(ToQ(address), this);
    edtEMail->setObjectName(QStringLiteral("edtEMail"));
    lstGroups = new QListWidget(this);
    lstGroups->setObjectName(QStringLiteral("lstGroups"));
    FillGroupList(*lstGroups);
    // The group must match a line's text exactly; when none does, row 0 is focused.
    const QList<QListWidgetItem*> found = lstGroups->findItems(ToQ(group), Qt::MatchExactly);
    lstGroups->setCurrentRow(found.isEmpty() ? 0 : lstGroups->row(found.first()));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // OK starts enabled only when a starting name was given. After that the textChanged handler
    // keeps it in step, and any text, even spaces, counts.
    btnOK->setEnabled(!edtName->text().isEmpty());
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Full name:"), edtName);
    form->addRow(QStringLiteral("E-Mail:"), edtEMail);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(lstGroups);
    layout->addLayout(buttons);
    resize(380, 360);

    connect(edtName, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnOK->setEnabled(!t.isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TfrmAddContact::ChosenGroup() const {
    const QListWidgetItem* item = lstGroups->currentItem();
    // Returns an empty name when no group line is current, as with an empty group list.
    return item ? ToStd(item->text()) : std::string();
}
