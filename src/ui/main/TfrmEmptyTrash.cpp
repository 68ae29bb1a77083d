/*
 * Builds the confirmation shown before the trash folder is emptied: an icon, a bold title and a
 * wrapping question, with a check box beside the Yes and No buttons. The caller runs the dialog
 * modally, reads the answer from exec(), and then asks DontAskAgain() for the check box's state.
 */
#include "ui/main/TfrmEmptyTrash.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmEmptyTrash::TfrmEmptyTrash(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEmptyTrash"));
    setWindowTitle(QStringLiteral("Empty trash"));
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_TrashIcon).pixmap(32, 32));
    auto* title = new QLabel(QStringLiteral("Empty Trash folder"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* question = new QLabel(QStringLiteral("Are you sure you want to empty the trash folder, "
                                               "deleting all messages in it?"),
                                this);
    question->setWordWrap(true);
    chkDontAsk = new QCheckBox(QStringLiteral("Don't ask me this again"), this);
    chkDontAsk->setObjectName(QStringLiteral("chkDontAsk"));
    auto* yes = new QPushButton(QStringLiteral("&Yes"), this);
    yes->setObjectName(QStringLiteral("btnYes"));
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    no->setObjectName(QStringLiteral("btnNo"));
    // No is the default button, so pressing Enter declines and a slip of the key never empties the
    // trash.
    no->setDefault(true);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);

    auto* head = new QHBoxLayout;
    head->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(question);
    head->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkDontAsk);
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(buttons);
    // Only the width is fixed; because the question wraps, the height follows the text's line
    // count.
    setFixedWidth(420);
}

// The check box's state counts whichever button closed the dialog, so the caller can also remember
// a No.
bool TfrmEmptyTrash::DontAskAgain() const { return chkDontAsk->isChecked(); }
