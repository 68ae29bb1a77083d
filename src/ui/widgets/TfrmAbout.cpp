#include "ui/widgets/TfrmAbout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include "app/ProgramTitle.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Halvorn Post Rider..."));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* picture = new QLabel(this);
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? CommandPicture("internet-mail", QStyle::SP_MessageBoxInformation)
                           : QApplication::windowIcon();
    picture->setPixmap(icon.pixmap(64, 64));
    auto* product = new QLabel(QStringLiteral("Halvorn Post Rider"), this);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    lblVersion = new QLabel(ToQ(AboutVersionText()), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnSystemInfo = new QPushButton(QStringLiteral("&System Info"), this);
    btnSystemInfo->setObjectName(QStringLiteral("btnSystemInfo"));
    btnSystemInfo->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSystemInfo, &QPushButton::clicked, this, [this] {
        QMessageBox::information(this, QStringLiteral("System Info"), SystemInfoText());
    });
    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(lblVersion);
    texts->addStretch();
    auto* head = new QHBoxLayout;
    head->addWidget(picture, 0, Qt::AlignTop);
    head->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSystemInfo);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head, 1);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(360, 170)));
}

void ShowAboutBox(QWidget* parent) {
    TfrmAbout about(parent);
    about.exec();
}

QString SystemInfoText() {
    return QStringLiteral("%1\nKernel %2 %3\nQt %4")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QString::fromLatin1(qVersion()));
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
