/*
 * Asks on the first run where the data folder goes, in a fixed-size modal dialog with the proposed
 * folder in a line edit, a browse button, Cancel and Next. Next is enabled only while the edit
 * holds text. NextClick hands that text to SetUpDataFolders and accepts only when it succeeds;
 * otherwise the dialog stays open with focus on the folder. RunFirstRunWizard builds the dialog
 * around ProposedDataFolder and returns whether it was accepted.
 */
#include "ui/startup/TfrmFirstRunWizard.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/Locations.h"
#include "app/ProgramTitle.h"
#include "app/Startup.h"
#include "ui/widgets/UiText.h"

namespace {

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFixedWidth(440);  // a fixed width lets the wrapped text fix the height
    return label;
}

}  // namespace

TfrmFirstRunWizard::TfrmFirstRunWizard(const QString& proposedFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmFirstRunWizard"));
    setWindowTitle(QStringLiteral(" First run wizard"));
    setModal(true);

    auto* title = new QLabel(QStringLiteral("Welcome!"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setBold(true);
    // The title font is 1.6 times the default, so 9 pt becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    title->setFont(big);

    edtFolder_ = new QLineEdit(proposedFolder, this);
    edtFolder_->setObjectName(QStringLiteral("edtFolder"));
    auto* btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    // Only Next is the default button, so Enter in the folder edit proceeds instead of browsing or
    // cancelling.
    btnBrowse->setAutoDefault(false);
    // The button is as wide as its "..." text plus 24 pixels of padding.
    btnBrowse->setFixedWidth(btnBrowse->fontMetrics().horizontalAdvance(QStringLiteral("...")) +
                             24);
    auto* btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnNext_ = new QPushButton(QStringLiteral("&Next"), this);
    btnNext_->setObjectName(QStringLiteral("btnNext"));
    btnNext_->setDefault(true);
    btnNext_->setEnabled(!proposedFolder.isEmpty());  // as if the proposal had been typed

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtFolder_, 1);
    folderRow->addWidget(btnBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnNext_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(WrappedLabel(
        QStringLiteral("Since this is the first time this program is being ran on your computer, "
                       "you'll need to fill some information in order to get started."),
        this));
    layout->addSpacing(12);
    auto* lblFolder = new QLabel(QStringLiteral("Data storage folder"), this);
    QFont bold = lblFolder->font();
    bold.setBold(true);
    lblFolder->setFont(bold);
    layout->addWidget(lblFolder);
    layout->addLayout(folderRow);
    layout->addWidget(WrappedLabel(
        QStringLiteral("This is the name of the folder where %1 will store things such as "
                       "e-mail, contacts, ... .")
            .arg(ToQ(ProgramLineName())),
        this));
    layout->addSpacing(12);
    layout->addWidget(WrappedLabel(
        QStringLiteral("Please note that PR will be self-contained in your data folder. You will "
                       "next be asked for your mail settings. "),
        this));
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, which the fixed-width wrapped labels
    // make definite.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(edtFolder_, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnNext_->setEnabled(!text.isEmpty()); });
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmFirstRunWizard::BrowseClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNext_, &QPushButton::clicked, this, &TfrmFirstRunWizard::NextClick);
}

void TfrmFirstRunWizard::BrowseClick() {
    QString dir =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Please select the folder:"),
                                          edtFolder_->text(), QFileDialog::ShowDirsOnly);
    // A cancelled folder dialog returns an empty string and leaves the edit unchanged.
    if (!dir.isEmpty()) edtFolder_->setText(dir);
}

void TfrmFirstRunWizard::NextClick() {
    // The text goes to SetUpDataFolders as typed. A false result keeps the wizard open so the
    // folder can be corrected.
    if (SetUpDataFolders(edtFolder_->text().toStdString())) {
        accept();
    } else {
        edtFolder_->setFocus();
    }
}

bool RunFirstRunWizard() {
    TfrmFirstRunWizard wizard(QString::fromStdString(ProposedDataFolder()));
    // Cancel or Escape gives Rejected, hence false, which RunOnce treats as a cancelled first run
    // that ends the program.
    return wizard.exec() == QDialog::Accepted;
}
