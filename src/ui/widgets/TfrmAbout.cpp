/*
 * Holds two dialogs: the About window and the account picker. TfrmAbout builds a frameless white
 * window whose child QFrame draws the border, shows the application icon with the name and
 * version, and centres itself on the screen in showEvent. SystemInfoText supplies the text for its
 * System Info button. TfrmSelectAccounts lists account names and keeps OK enabled only while a
 * line is selected; Chosen reads the answer after exec.
 */
#include "ui/widgets/TfrmAbout.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QVBoxLayout>

#include "app/ProgramTitle.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Halvorn Post Rider..."));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Without this, the white Window colour would not be painted behind the children.
    setAutoFillBackground(true);
    // Without a frame the window draws its own edge.
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* picture = new QLabel(frame);
    // When the application has no icon, the picture comes from CommandPicture instead.
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? CommandPicture("internet-mail", QStyle::SP_MessageBoxInformation)
                           : QApplication::windowIcon();
    picture->setPixmap(icon.pixmap(64, 64));
    // The heading repeats the window title, which a frameless window shows nowhere else.
    lblHeading = new QLabel(windowTitle(), frame);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);
    auto* product = new QLabel(QStringLiteral("Halvorn Post Rider"), frame);
    QFont big = product->font();
    // The product name is set six points above the default size.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    // The version text comes from AboutVersionText with kAboutWindowDate. It is selectable so that
    // it can be copied.
    lblVersion = new QLabel(ToQ(AboutVersionText(kAboutWindowDate)), frame);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnSystemInfo = new QPushButton(QStringLiteral("&System Info"), frame);
    btnSystemInfo->setObjectName(QStringLiteral("btnSystemInfo"));
    // Enter still goes to OK while System Info has the focus.
    btnSystemInfo->setAutoDefault(false);
    btnOK = new QPushButton(QStringLiteral("&OK"), frame);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSystemInfo, &QPushButton::clicked, this, [this] {
        // The system details open in a separate message box over the About window.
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
    buttons->addWidget(btnOK);
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(lblHeading);
    inner->addLayout(head, 1);
    inner->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    // With no margins, the frame's edge is the window's edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // The size is fixed at the layout's natural size, but never smaller than 360 by 190.
    setFixedSize(sizeHint().expandedTo(QSize(360, 190)));
}

void TfrmAbout::showEvent(QShowEvent* event) {
    // Centred on the screen, not over the window that opened it.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void ShowAboutBox(QWidget* parent) {
    // The dialog lives on the stack and is destroyed as soon as exec returns.
    TfrmAbout about(parent);
    about.exec();
}

QString SystemInfoText() {
    // Gives three lines: the system's name, the kernel type and version, and the Qt version found
    // at run time.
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
        // Every line gets the same picture, from SmallPicture(28).
        lstAccounts->addItem(new QListWidgetItem(SmallPicture(28), name));
    }
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK is enabled exactly while at least one line is selected.
    connect(lstAccounts, &QListWidget::itemSelectionChanged, this,
            [this] { btnOK->setEnabled(!lstAccounts->selectedItems().isEmpty()); });
    // A double-click accepts the dialog at once.
    connect(lstAccounts, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lstAccounts);
    layout->addLayout(buttons);
    // Preselects the first line, so OK starts enabled whenever there is an account. With an empty
    // list, OK starts disabled.
    if (lstAccounts->count() > 0) lstAccounts->setCurrentRow(0);
    btnOK->setEnabled(!lstAccounts->selectedItems().isEmpty());
}

QString TfrmSelectAccounts::Chosen() const {
    const auto selected = lstAccounts->selectedItems();
    // Returns the first selected line's text, or an empty string when nothing is selected.
    return selected.isEmpty() ? QString() : selected.first()->text();
}
