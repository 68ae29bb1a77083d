/*
 * Drives the find window. The constructor builds the criteria and results panes, copies the folder
 * tree and wires the controls. The copy flattens every mailbox into mailboxes_ in tree order and
 * tags each tree item with the half-open range it covers, so BeginSearch can give the finder the
 * slice under the selected node. While a search runs, a timer polls the finder for results,
 * errors, notes and password requests. Searching() is true exactly while that timer is active, and
 * SearchEnded stops the timer and waits for the finder.
 */
#include "ui/find/TfrmFindMessage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "store/FolderNode.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

// Section of the options file that holds the window's size and position.
constexpr char kSection[] = "FindWnd";
// Serves both as the minimum size and as the size used when the options file stores none.
constexpr int kDesignWidth = 389;
constexpr int kDesignHeight = 476;
constexpr int kPollMs = 50;

// Roles of the folder copy (the range of mailboxes_ a node covers, the node's path) and
// of a result row.
constexpr int kFirstMailbox = Qt::UserRole + 1;
constexpr int kEndMailbox = Qt::UserRole + 2;
constexpr int kNodePath = Qt::UserRole + 3;
// Result rows have their own roles, so kResultPath reuses the value of kFirstMailbox. Each set is
// only read from its own tree.
constexpr int kResultPath = Qt::UserRole + 1;
constexpr int kResultKey = Qt::UserRole + 2;

const QString kCaption = QStringLiteral("Find Message");

QCheckBox* CheckBox(const char* name, const char* text, bool on, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setChecked(on);
    return box;
}

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromUtf8(name));
    return button;
}

}  // namespace

TfrmFindMessage::TfrmFindMessage(TFolderRoot root, IPrompter& prompter, TOpenMessage openMessage,
                                 QWidget* parent)
    : QDialog(parent),
      root_(std::move(root)),
      prompter_(prompter),
      openMessage_(std::move(openMessage)) {
    setObjectName(QStringLiteral("frmFindMessage"));
    // The window deletes itself on close; closeEvent stops the finder before that happens.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(kCaption);
    setMinimumSize(kDesignWidth, kDesignHeight);
    auto* layout = new QVBoxLayout(this);
    // The results get most of the room a bigger window gives.
    layout->addWidget(BuildCriteria(), 1);
    layout->addWidget(BuildResults(), 2);
    // The tree is copied before UpdateBeginSearch runs, so a node is already selected.
    RefreshFolders();
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &TfrmFindMessage::TakeResults);
    connect(edtCriteria, &QLineEdit::textChanged, this, &TfrmFindMessage::UpdateBeginSearch);
    for (QCheckBox* box : {chkSearchSubject, chkSearchAuthor, chkSearchBody}) {
        connect(box, &QCheckBox::toggled, this, &TfrmFindMessage::UpdateBeginSearch);
    }
    connect(btnBeginSearch, &QPushButton::clicked, this, &TfrmFindMessage::BeginSearch);
    // Stop only asks the finder to end. The timer keeps polling until TakeResults sees Finished
    // and calls SearchEnded.
    connect(btnStop, &QPushButton::clicked, this, [this] { finder_.Stop(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // Opens the message by the mailbox path and key stored in the row. With no callback set, a
    // double click does nothing.
    connect(ResultsList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (openMessage_) {
            openMessage_(ToStd(item->data(0, kResultPath).toString()),
                         ToStd(item->data(0, kResultKey).toString()));
        }
    });
    UpdateBeginSearch();
    ReadPlacement();
}

TfrmFindMessage::~TfrmFindMessage() = default;

QWidget* TfrmFindMessage::BuildCriteria() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    edtCriteria = new QLineEdit(box);
    edtCriteria->setObjectName(QStringLiteral("edtCriteria"));
    auto* label = new QLabel(QStringLiteral("&Search for"), box);
    label->setBuddy(edtCriteria);
    chkCaseSensitive = CheckBox("chkCaseSensitive", "Perform a case sensitive search", false, box);
    auto* fields = new QGroupBox(QStringLiteral("In the following fields:"), box);
    auto* fieldLayout = new QVBoxLayout(fields);
    chkSearchSubject = CheckBox("chkSearchSubject", "Subject", true, fields);
    chkSearchAuthor = CheckBox("chkSearchAuthor", "Message author", false, fields);
    chkSearchBody = CheckBox("chkSearchBody", "Body of the email", false, fields);
    for (QCheckBox* c : {chkSearchSubject, chkSearchAuthor, chkSearchBody}) {
        fieldLayout->addWidget(c);
    }
    lstFolders = new QTreeWidget(box);
    lstFolders->setObjectName(QStringLiteral("lstFolders"));
    lstFolders->setHeaderHidden(true);
    btnBeginSearch = Button("btnBeginSearch", "&Begin search", box);
    btnBeginSearch->setDefault(true);
    btnStop = Button("btnStop", "&Stop", box);
    btnStop->setEnabled(false);
    btnClose = Button("btnClose", "&Close", box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnBeginSearch, btnStop, btnClose}) buttons->addWidget(b);
    layout->addWidget(label);
    layout->addWidget(edtCriteria);
    layout->addWidget(chkCaseSensitive);
    layout->addWidget(fields);
    layout->addWidget(new QLabel(QStringLiteral("Start in folder:"), box));
    layout->addWidget(lstFolders);
    layout->addLayout(buttons);
    return box;
}

QWidget* TfrmFindMessage::BuildResults() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    ResultsList = new QTreeWidget(box);
    ResultsList->setObjectName(QStringLiteral("ResultsList"));
    ResultsList->setRootIsDecorated(false);
    ResultsList->setUniformRowHeights(true);
    ResultsList->setHeaderLabels({QStringLiteral(" Folder"), QStringLiteral(" Subject"),
                                  QStringLiteral(" Author"), QStringLiteral(" Date")});
    ResultsList->setSortingEnabled(true);
    // With sorting on, each added row is placed by sort order rather than in the order it was
    // found.
    ResultsList->sortByColumn(0, Qt::DescendingOrder);
    lblNotSearched = new QLabel(box);
    lblNotSearched->setObjectName(QStringLiteral("lblNotSearched"));
    lblNotSearched->setWordWrap(true);
    lblNotSearched->hide();
    layout->addWidget(new QLabel(QStringLiteral("Results:"), box));
    layout->addWidget(ResultsList);
    layout->addWidget(lblNotSearched);
    return box;
}

void TfrmFindMessage::RefreshFolders() {
    // An unset callback or a null root leaves the current copy untouched.
    const TFolderNode* root = root_ ? root_() : nullptr;
    if (!root) return;
    QSet<QString> open;
    QString selected;
    // Open nodes and the selection are remembered by path because clear() destroys the old items.
    for (QTreeWidgetItemIterator it(lstFolders); *it; ++it) {
        if ((*it)->isExpanded()) open.insert((*it)->data(0, kNodePath).toString());
    }
    if (const QTreeWidgetItem* current = lstFolders->currentItem()) {
        selected = current->data(0, kNodePath).toString();
    }
    lstFolders->clear();
    mailboxes_.clear();
    CopyTree(*root, nullptr);
    QTreeWidgetItem* current = lstFolders->topLevelItem(0);
    if (!current) return;
    // With no node open (a first copy, or one where every node was collapsed), the top node is
    // opened.
    if (open.isEmpty()) current->setExpanded(true);  // the first copy
    for (QTreeWidgetItemIterator it(lstFolders); *it; ++it) {
        const QString path = (*it)->data(0, kNodePath).toString();
        if (open.contains(path)) (*it)->setExpanded(true);
        // If the selected path no longer exists, the selection falls back to the top node.
        if (!selected.isEmpty() && path == selected) current = *it;
    }
    lstFolders->setCurrentItem(current);
}

void TfrmFindMessage::CopyTree(const TFolderNode& node, QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(lstFolders);
    item->setText(0, ToQ(node.Text));
    item->setIcon(0, FolderPicture(node.ImageIndex));
    // The mailbox count is stored before the children are walked and again after them, giving the
    // range [first, end). For example, a folder whose child mailboxes land at 3 and 4 gets 3 and
    // 5.
    item->setData(0, kFirstMailbox, static_cast<int>(mailboxes_.size()));
    item->setData(0, kNodePath, ToQ(node.Info.Path));
    if (node.Info.Kind == nkMailbox)
        mailboxes_.push_back({node.Info.Path, node.Text, node.ImageIndex});
    for (size_t i = 0; i < node.ChildCount(); ++i) CopyTree(node.Child(i), item);
    item->setData(0, kEndMailbox, static_cast<int>(mailboxes_.size()));
}

TFindCriteria TfrmFindMessage::Criteria() const {
    return {ToStd(edtCriteria->text()), chkSearchSubject->isChecked(), chkSearchAuthor->isChecked(),
            chkSearchBody->isChecked(), chkCaseSensitive->isChecked()};
}

void TfrmFindMessage::UpdateBeginSearch() {
    // The criteria's Usable() decides whether the entered text and field choices allow a search.
    btnBeginSearch->setEnabled(!Searching() && Criteria().Usable());
}

bool TfrmFindMessage::Searching() const { return poll_->isActive(); }

void TfrmFindMessage::BeginSearch() {
    if (!Criteria().Usable() || Searching()) return;
    // The tree is copied again here, so the ranges read below index this fresh mailboxes_.
    RefreshFolders();  // mailboxes made since the copy are searched too
    const QTreeWidgetItem* node = lstFolders->currentItem();
    if (!node) return;
    // A folder with no mailboxes below it gives first equal to end, which is an empty list.
    const auto first = mailboxes_.begin() + node->data(0, kFirstMailbox).toInt();
    const auto end = mailboxes_.begin() + node->data(0, kEndMailbox).toInt();
    setWindowTitle(kCaption + QStringLiteral(" - Search in progress..."));
    ResultsList->clear();
    lblNotSearched->clear();
    lblNotSearched->hide();
    // The finder gets its own copy of the slice. Results refer to that copy by index through
    // finder_.Mailboxes(), so a later refresh of mailboxes_ does not disturb them.
    finder_.Start(Criteria(), std::vector<TFindMailbox>(first, end));
    poll_->start();
    btnStop->setEnabled(true);
    UpdateBeginSearch();
}

void TfrmFindMessage::TakeResults() {
    // Each poll takes what the finder has gathered since the previous one.
    TFindProgress progress = finder_.Take();
    for (const std::string& error : progress.Errors) ReportError(error);
    AddNotes(progress.Notes);
    // The answer, or nullopt when the user gives none, is handed back to the finder.
    if (progress.PasswordWanted) AskPassword(*progress.PasswordWanted);
    if (!progress.Found.empty()) {
        // Repaints are held off while a batch of rows is added.
        ResultsList->setUpdatesEnabled(false);
        for (const TFoundMessage& found : progress.Found) AddResult(found);
        ResultsList->setUpdatesEnabled(true);
    }
    // This is handled last, so the final batch of results appears before the search is marked as
    // ended.
    if (progress.Finished) SearchEnded(progress.Stopped);
}

void TfrmFindMessage::AskPassword(size_t mailbox) {
    const TFindMailbox& box = finder_.Mailboxes()[mailbox];
    std::string typed;
    const bool given = prompter_.AskText(
        box.Caption + " - password",
        "This folder is protected by a password which you need to enter now to access it", typed,
        true);
    finder_.AnswerPassword(given ? std::optional<std::string>(typed) : std::nullopt);
}

void TfrmFindMessage::AddNotes(const std::vector<std::string>& notes) {
    if (notes.empty()) return;
    QStringList lines;
    // Notes accumulate across the polls of one search; BeginSearch clears them.
    if (!lblNotSearched->text().isEmpty()) lines << lblNotSearched->text();
    for (const std::string& note : notes) lines << ToQ(note);
    lblNotSearched->setText(lines.join(QLatin1Char('\n')));
    lblNotSearched->show();
}

void TfrmFindMessage::AddResult(const TFoundMessage& found) {
    const TFindMailbox& mailbox = finder_.Mailboxes()[found.Mailbox];
    auto* item = new QTreeWidgetItem(
        {ToQ(mailbox.Caption), ToQ(found.Subject), ToQ(found.FromName), DateTimeText(found.Date)});
    item->setIcon(0, FolderPicture(mailbox.Picture));
    item->setData(0, kResultPath, ToQ(mailbox.Path));
    item->setData(0, kResultKey, ToQ(found.Key));
    ResultsList->addTopLevelItem(item);
}

void TfrmFindMessage::SearchEnded(bool stopped) {
    poll_->stop();
    // The finder is waited on before Begin can be enabled again.
    finder_.Wait();
    btnStop->setEnabled(false);
    setWindowTitle(kCaption + (stopped ? QStringLiteral(" - Search stopped")
                                       : QStringLiteral(" - Search Done")));
    UpdateBeginSearch();
}

void TfrmFindMessage::ReadPlacement() {
    const IniFile ini(Locations().OptionsFile);
    const auto value = [&](const char* key, int def) {
        return static_cast<int>(ini.ReadInteger(kSection, key, def));
    };
    resize(value("Width", kDesignWidth), value("Height", kDesignHeight));
    // With no stored Left, the window keeps the place the system gives it. Top is read only
    // together with Left.
    if (ini.ReadString(kSection, "Left", "").empty()) return;
    move(value("Left", x()), value("Top", y()));
}

void TfrmFindMessage::SavePlacement() const {
    IniFile ini(Locations().OptionsFile);
    // The normal geometry is saved, so a maximised window comes back at its unmaximised size.
    // geometry() is the fallback when that geometry is not valid.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.WriteInteger(kSection, "Height", g.height());
    ini.WriteInteger(kSection, "Width", g.width());
    ini.WriteInteger(kSection, "Left", g.x());
    ini.WriteInteger(kSection, "Top", g.y());
    ini.UpdateFile();
}

bool TfrmFindMessage::event(QEvent* event) {
    // Back in front: the main window may have made or removed mailboxes meanwhile.
    if (event->type() == QEvent::WindowActivate) RefreshFolders();
    return QDialog::event(event);
}

void TfrmFindMessage::closeEvent(QCloseEvent* event) {
    // A running search is stopped before the window deletes itself.
    finder_.Stop();
    SavePlacement();
    event->accept();
}
