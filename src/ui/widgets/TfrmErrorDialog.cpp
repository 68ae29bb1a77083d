/*
 * Builds the modal error window: a critical-message icon beside a read-only, bold, borderless text
 * box holding the report, and one default "&Close" button that accepts the dialog. ErrorDialogSink
 * turns each report into one such dialog and blocks in exec() until it is closed, so reports show
 * one at a time.
 */
#include "ui/widgets/TfrmErrorDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmErrorDialog::TfrmErrorDialog(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmErrorDialog"));
    setWindowTitle(QStringLiteral("Post Rider - Error"));
    setModal(true);

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("ErrorLabel"));
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->viewport()->setAutoFillBackground(false);
    QFont bold = memo->font();
    bold.setBold(true);
    memo->setFont(bold);
    QString lines = text;
    // CRLF is replaced before a lone CR so that a Windows line end gives one break, not two:
    // "a\r\nb\rc" becomes "a\nb\nc".
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memo->setPlainText(lines);

    auto* btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(memo, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(420, 170);
}

void ErrorDialogSink::ShowError(const std::string& text) {
    // QApplication::activeWindow() is null when none of the program's windows is active, and the
    // dialog then opens without a parent.
    TfrmErrorDialog dialog(QString::fromStdString(text), QApplication::activeWindow());
    dialog.exec();
}
