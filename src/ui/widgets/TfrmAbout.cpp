#include "ui/widgets/TfrmAbout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ProgramTitle.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmAbout"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* heading = new QLabel(QStringLiteral("About Halvorn Post Rider..."), this);
    auto* product = new QLabel(QStringLiteral("Halvorn Post Rider"), this);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    auto* version = new QLabel(
        QStringLiteral("%1 (%2)").arg(ToQ(VersionLabel()), QStringLiteral("Jan 18th, 2000")), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    setFixedSize(340, 200);
}

TfrmSelectAccounts::TfrmSelectAccounts(const QStringList& accounts, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelectAccounts"));
    setWindowTitle(QStringLiteral("Accounts selection"));
    auto* label = new QLabel(QStringLiteral("Please select the account to use:"), this);
    lstAccounts = new QListWidget(this);
    lstAccounts->setObjectName(QStringLiteral("lstAccounts"));
    for (const QString& name : accounts) {
        lstAccounts->addItem(new QListWidgetItem(SmallPicture(28), name));
    }
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstAccounts, &QListWidget::itemSelectionChanged, this,
            [this] { btnOK->setEnabled(!lstAccounts->selectedItems().isEmpty()); });
    connect(lstAccounts, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lstAccounts);
    layout->addLayout(buttons);
    if (lstAccounts->count() > 0) lstAccounts->setCurrentRow(0);
    btnOK->setEnabled(!lstAccounts->selectedItems().isEmpty());
}

QString TfrmSelectAccounts::Chosen() const {
    const auto selected = lstAccounts->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}
