// The main window's creation: layout, settings, fonts, and the store's notifications.
// Commands are in TfrmMainActions.cpp, folder handling in TfrmMainFolders.cpp, the message
// list in TfrmMainMessages.cpp, closing and the bars in TfrmMainClose.cpp.
#include "ui/TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/AtomicFile.h"
#include "app/ColumnLayout.h"
#include "app/FontSetting.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "app/Shell.h"
#include "runs/FetchRun.h"
#include "store/FolderTree.h"
#include "ui/FolderTreeModel.h"
#include "ui/MainRuns.h"
#include "ui/MainViews.h"
#include "ui/MessageListModel.h"
#include "ui/MessageView.h"
#include "ui/QtPrompter.h"
#include "ui/TfrmEmptyTrash.h"
#include "ui/UiText.h"

namespace {

// Design sizes in pixels, used as defaults when the options file holds no saved position or pane
// size.
constexpr int kDesignWidth = 1000;
constexpr int kDesignHeight = 700;
constexpr int kDesignLeftPane = 200;
constexpr int kDesignContactPane = 150;
constexpr int kDesignMessageList = 260;
constexpr int kDesignAttachPane = 50;
// Wider than the first design's 120/90: with today's fonts those cut every subject, sender
// and date short.
constexpr int kDesignColumnWidths[mcColumnCount] = {260, 160, 22, 150, 100};
// Added to the measured date text so the column also leaves room for the cell's margins.
constexpr int kCellPadding = 16;
// A date with two-digit day, hour and minute (27 Dec 2025, 23:45) for measuring the column.
constexpr double kWideDateValue = 46018.99;

// Builds a QFont from a stored setting: family name, point size and the four style flags.
QFont FontOf(const FontSetting& s) {
    QFont f(ToQ(s.name), s.size);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setUnderline(s.underline);
    f.setStrikeOut(s.strikeOut);
    return f;
}

// A colour value 0x00BBGGRR.
QColor ColourOf(int value) {
    // The low byte is red: 0x00332211 gives red 0x11, green 0x22, blue 0x33; the top byte is
    // ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent), prompter_(std::make_unique<TQtPrompter>(this)), data_(prompter_.get()) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Halvorn Post Rider v3.56"));
    setMinimumSize(410, 380);
    data_.SetView(this);
    // While the store works, pending events are processed for at most 20 ms per call, so the
    // window keeps repainting.
    data_.SetPump([] { QApplication::processEvents(QEventLoop::AllEvents, 20); });
    tree_ = std::make_unique<TFolderTree>(Locations().MailDir, Locations().OptionsFile, data_,
                                          prompter_.get());
    tree_->SetView(this);
    folderModel_ = new TFolderTreeModel(*tree_, this);
    messageModel_ = new TMessageListModel(this);
    markReadTimer_ = new QTimer(this);
    // Single-shot: one start gives one timeout; its interval and that of the check timer come from
    // ReadSettings.
    markReadTimer_->setSingleShot(true);
    checkMailTimer_ = new QTimer(this);
    hangUpTimer_ = new QTimer(this);
    hangUpTimer_->setInterval(1000);

    // The widgets are built before ReadSettings, which sizes splitters, columns and fonts on them,
    // and before the run hooks are set.
    BuildLayout();
    CreateActions();
    BuildMenus();
    BuildToolbar();
    BuildPopups();
    BuildStatusBar();
    tree_->CreateDefaultMailboxes();
    EnableMessageCommands(false);
    ReadSettings();
    BuildTray();
    // The hooks hold a raw pointer to the runs object; it stays valid because the destructor
    // resets runs_ before anything else.
    runs_ = std::make_unique<TMainRuns>(*this, *prompter_);
    TMainRuns* runs = runs_.get();
    SetRunHooks({[runs](const std::string& account, bool hidden, bool askOnline) {
                     runs->StartGetMail(account, hidden, askOnline);
                 },
                 [runs] { return runs->SendUnsentMessages(); },
                 [runs](const std::string& path, const std::vector<std::string>& keys) {
                     runs->SendNow(path, keys);
                 },
                 [] { NewMailState() = TNewMailState{}; }});

    connect(markReadTimer_, &QTimer::timeout, this,
            [this] { Guarded([this] { MarkReadTimeout(); }); });
    connect(checkMailTimer_, &QTimer::timeout, this, [this] {
        // A timed check fetches every account (empty name), hidden and without asking to go
        // online, and only while not working offline.
        if (hooks_.StartGetMail && !workOffline_) hooks_.StartGetMail(std::string(), true, false);
    });
    connect(hangUpTimer_, &QTimer::timeout, this, &TfrmMain::HangUpTick);
}

TfrmMain::~TfrmMain() {
    // Runs and their windows go first; then the tree, the store and the pump are detached from
    // this window before the mailboxes close, so closing reaches no half-destroyed window.
    runs_.reset();
    tree_->SetView(nullptr);
    data_.SetView(nullptr);
    data_.SetPump(nullptr);
    data_.CloseCurrentMailbox();
    data_.CloseAllMailboxes();
}

void TfrmMain::BuildLayout() {
    lstFolders_ = new TFolderTreeView(this);
    lstFolders_->setObjectName(QStringLiteral("lstFolders"));
    lstFolders_->setHeaderHidden(true);
    lstFolders_->setModel(folderModel_);
    // The delegate draws rows that carry the given flag in bold.
    lstFolders_->setItemDelegate(new TBoldRowDelegate(frBold, lstFolders_));
    // Renaming starts only from the edit key, not from clicks.
    lstFolders_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    lstFolders_->setContextMenuPolicy(Qt::CustomContextMenu);
    lstFolders_->CanDrop = [this](const QMimeData* d, TFolderNode* t) { return CanDropOn(d, t); };
    lstFolders_->Drop = [this](const QMimeData* d, TFolderNode* t) {
        Guarded([&] { DropOn(d, t); });
    };

    contactPane_ = new QGroupBox(QStringLiteral("Contacts"), this);
    contactPane_->setObjectName(QStringLiteral("ContactPanePanel"));
    cboContactGroups_ = new QComboBox(contactPane_);
    cboContactGroups_->setObjectName(QStringLiteral("cboContactGroups"));
    lstContacts_ = new QListWidget(contactPane_);
    lstContacts_->setObjectName(QStringLiteral("lstContacts"));
    lstContacts_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* contactLayout = new QVBoxLayout(contactPane_);
    contactLayout->setContentsMargins(2, 2, 2, 2);
    contactLayout->addWidget(cboContactGroups_);
    contactLayout->addWidget(lstContacts_);

    leftSplitter_ = new QSplitter(Qt::Vertical, this);
    leftSplitter_->setObjectName(QStringLiteral("LeftPanePanel"));
    leftSplitter_->addWidget(lstFolders_);
    leftSplitter_->addWidget(contactPane_);
    // Extra height goes to the folder list; the contact pane keeps its size.
    leftSplitter_->setStretchFactor(0, 1);
    leftPane_ = leftSplitter_;

    lstMsgs_ = new TMessageListView(this);
    lstMsgs_->setObjectName(QStringLiteral("lstMsgs"));
    lstMsgs_->setModel(messageModel_);
    lstMsgs_->setRootIsDecorated(false);
    lstMsgs_->setUniformRowHeights(true);
    lstMsgs_->setAllColumnsShowFocus(true);
    lstMsgs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMsgs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstMsgs_->setSortingEnabled(true);
    lstMsgs_->setItemDelegate(new TBoldRowDelegate(mrUnread, lstMsgs_));
    lstMsgs_->setContextMenuPolicy(Qt::CustomContextMenu);
    lstMsgs_->header()->setSectionsMovable(true);
    lstMsgs_->header()->setStretchLastSection(true);
    // Every column starts at its design width; the date column is then widened if needed.
    for (int c = 0; c < mcColumnCount; ++c)
        lstMsgs_->header()->resizeSection(c, kDesignColumnWidths[c]);
    // The date column fits a whole date and time of an unread (bold) row in this locale.
    QFont bold = lstMsgs_->font();
    bold.setBold(true);
    const int dateWidth =
        QFontMetrics(bold).horizontalAdvance(DateTimeText(kWideDateValue)) + kCellPadding;
    // The wider of the two wins: a measured date of 140 pixels plus 16 padding gives 156, which
    // replaces the design 150.
    lstMsgs_->header()->resizeSection(mcDateTime,
                                      std::max(kDesignColumnWidths[mcDateTime], dateWidth));
    // Newest first by default; a saved column layout applied in ReadSettings can change this.
    lstMsgs_->header()->setSortIndicator(mcDateTime, Qt::DescendingOrder);
    lstMsgs_->installEventFilter(this);
    // While suspendFolderChange_ is set, moving the current folder row does not open that folder,
    // so dragging over folders leaves the message list as it is.
    lstMsgs_->DragStarted = lstFolders_->DragStarted = [this] {
        dragOriginNode_ = SelectedNode();
        suspendFolderChange_ = true;
    };
    // After a drag the origin folder is selected again, if it still exists, without opening it
    // anew.
    lstMsgs_->DragEnded = lstFolders_->DragEnded = [this] {
        suspendFolderChange_ = false;
        if (folderModel_->Contains(dragOriginNode_)) {
            suspendFolderChange_ = true;
            lstFolders_->setCurrentIndex(folderModel_->IndexOf(dragOriginNode_));
            suspendFolderChange_ = false;
        }
        dragOriginNode_ = nullptr;
    };

    view_ = new TMessageView(this);
    view_->Viewer()->installEventFilter(this);
    rightSplitter_ = new QSplitter(Qt::Vertical, this);
    rightSplitter_->setObjectName(QStringLiteral("RightPanePanel"));
    rightSplitter_->addWidget(lstMsgs_);
    rightSplitter_->addWidget(view_);
    // Extra height goes to the message view, not the list.
    rightSplitter_->setStretchFactor(1, 1);

    mainSplitter_ = new QSplitter(Qt::Horizontal, this);
    mainSplitter_->addWidget(leftPane_);
    mainSplitter_->addWidget(rightSplitter_);
    mainSplitter_->setStretchFactor(1, 1);

    hangUpPanel_ = new QWidget(this);
    hangUpPanel_->setObjectName(QStringLiteral("HangUpPanel"));
    hangUpLabel_ = new QLabel(hangUpPanel_);
    hangUpLabel_->installEventFilter(this);
    auto* hangUpLayout = new QHBoxLayout(hangUpPanel_);
    hangUpLayout->setContentsMargins(4, 1, 4, 1);
    hangUpLayout->addWidget(hangUpLabel_);
    hangUpPanel_->hide();

    auto* normal = new QWidget(this);
    auto* normalLayout = new QVBoxLayout(normal);
    normalLayout->setContentsMargins(0, 0, 0, 0);
    normalLayout->setSpacing(0);
    normalLayout->addWidget(mainSplitter_, 1);
    normalLayout->addWidget(hangUpPanel_);
    // Stack page 0 is the normal layout; page 1 holds the message view when it is shown full
    // screen.
    fullScreenHolder_ = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(fullScreenHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(normal);
    stack_->addWidget(fullScreenHolder_);
    setCentralWidget(stack_);

    connect(lstFolders_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!suspendFolderChange_) FolderChanged(TFolderTreeModel::NodeOf(current));
            });
    connect(lstMsgs_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { Guarded([this] { MessageFocusChanged(); }); });
    connect(lstMsgs_, &QAbstractItemView::doubleClicked, this, [this] { ToggleFullScreenView(); });
    connect(view_, &TMessageView::LinkClicked, this, [](const QString& url) {
        // A mail address opens a composition once that window exists; it is not handed on.
        if (!url.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) OpenURL(ToStd(url));
    });
}

void TfrmMain::ReadSettings() {
    bool found = false;
    const std::string toolbars = ReadFileIfExists(Locations().MainWndToolbarFile, found);
    // Toolbar and dock state are restored only when the saved file exists.
    if (found) restoreState(QByteArray::fromStdString(toolbars));
    const IniFile ini(Locations().OptionsFile);
    // Columns and fonts first, since the window and pane sizes below do not depend on them.
    ApplyColumnLayout();
    ApplyFonts();
    SetPaneVisible(0, ReadOption(ini, opt::ContactPaneVisible), false);
    SetPaneVisible(1, ReadOption(ini, opt::MessageHeadersVisible), false);
    SetPaneVisible(2, ReadOption(ini, opt::StatusBarVisible), false);
    const auto pos = [&](const char* key, int def) {
        return static_cast<int>(ini.ReadInteger(opt::kPositions, key, def));
    };
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Without saved values the window is centred: on an available area of 1920 by 1040 at 0,0 it
    // goes to left 460, top 170.
    const int left = pos("Left", screen.x() + (screen.width() - kDesignWidth) / 2);
    const int top = pos("Top", screen.y() + (screen.height() - kDesignHeight) / 2);
    setGeometry(left, top, pos("Width", kDesignWidth), pos("Height", kDesignHeight));
    const int leftWidth = pos("LeftPaneWidth", kDesignLeftPane);
    // The other pane gets what is left of the window, never less than 1 pixel.
    mainSplitter_->setSizes({leftWidth, std::max(1, width() - leftWidth)});
    const int contactHeight = pos("ContactPanePanelHeight", kDesignContactPane);
    leftSplitter_->setSizes({std::max(1, height() - contactHeight), contactHeight});
    const int listHeight = pos("MessageListHeight", kDesignMessageList);
    rightSplitter_->setSizes({listHeight, std::max(1, height() - listHeight)});
    const int attach = pos("AttachPane", kDesignAttachPane);
    view_->AttachmentSplitter()->setSizes({std::max(1, height() - attach), attach});
    SetWorkOffline(ReadOption(ini, opt::WorkOfflineValue), false, true);
    view_->actShowHeadersMax->setChecked(ReadOption(ini, opt::ShowHeadersWhenMaximized));
    showFullFrom_ = ReadOption(ini, opt::ShowFullFrom);
    messageModel_->SetShowFullFrom(showFullFrom_);
    markReadEnabled_ = ReadOption(ini, opt::MarkMsgRead);
    // Stored in seconds, so 3 becomes 3000 ms.
    markReadTimer_->setInterval(ReadOption(ini, opt::MarkMsgReadTimeout) * 1000);
    // Stored in minutes, so 5 becomes 300000 ms.
    checkMailTimer_->setInterval(ReadOption(ini, opt::VerifyMailInterval) * 60000);
    if (ReadOption(ini, opt::VerifyMail)) checkMailTimer_->start();
}

void TfrmMain::ApplyColumnLayout() {
    const IniFile ini(Locations().OptionsFile);
    QHeaderView* header = lstMsgs_->header();
    // The current state of the header is handed to LoadColumnLayout as the defaults for anything
    // the file lacks.
    const std::vector<ColumnState> columns = MessageColumnStates(*header);
    if (!ini.SectionExists(opt::kMessageListColumns)) return;
    const std::vector<ColumnState> loaded =
        LoadColumnLayout(ini, opt::kMessageListColumns, columns);
    // Saved entries are in visual order; each is matched by name to a logical column and moved to
    // that position; unknown names are skipped.
    for (size_t visual = 0; visual < loaded.size(); ++visual) {
        int logical = -1;
        for (int c = 0; c < mcColumnCount; ++c) {
            if (loaded[visual].name == MessageColumnName(c)) logical = c;
        }
        if (logical < 0) continue;
        header->moveSection(header->visualIndex(logical), static_cast<int>(visual));
        header->resizeSection(logical, loaded[visual].width);
        header->setSectionHidden(logical, !loaded[visual].visible);
        // A column saved without a sort leaves the current sort indicator untouched.
        if (loaded[visual].sort != ColumnSort::None) {
            header->setSortIndicator(logical, loaded[visual].sort == ColumnSort::Down
                                                  ? Qt::DescendingOrder
                                                  : Qt::AscendingOrder);
        }
    }
}

void TfrmMain::ApplyFonts() {
    const IniFile ini(Locations().OptionsFile);
    const bool hasMain = ini.SectionExists(opt::kMainWindowFont);
    // Without a saved main font the window's own font is used.
    const QFont mainFont = hasMain ? FontOf(LoadFontSetting(ini, opt::kMainWindowFont)) : font();
    for (QWidget* w :
         std::initializer_list<QWidget*>{lstFolders_, lstMsgs_, lstContacts_, cboContactGroups_}) {
        w->setFont(mainFont);
    }
    const bool hasPreview = ini.SectionExists(opt::kMsgPreviewFont);
    // The preview setting is read even when the section is missing, but its font and colour are
    // used only when the section exists.
    const FontSetting preview = LoadFontSetting(ini, opt::kMsgPreviewFont);
    const QFont bodyFont = hasPreview ? FontOf(preview) : font();
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed-pitch font follows the body font's point size.
    fixed.setPointSize(bodyFont.pointSize());
    view_->SetFonts(mainFont, bodyFont, fixed,
                    hasPreview ? ColourOf(preview.color) : palette().color(QPalette::Text));
}

// --- the store's notifications ---

void TfrmMain::MessageAdded(const std::string& key, const cPR3Message& rec) {
    // The first row of an empty list becomes the current one.
    const int row = messageModel_->InsertRow(MessageRowOf(key, rec));
    if (messageModel_->rowCount() == 1) {
        lstMsgs_->setCurrentIndex(messageModel_->index(row, 0));
    }
    ShowMessageCounts();
}

void TfrmMain::ReloadMessageList() {
    const TQDBRef engine = data_.CurrentMailbox();
    if (!engine) return;
    // The list reloads around the previous current row, and focus returns to the nearest row when
    // Reload gives one.
    const std::optional<int> focus =
        messageModel_->List().Reload(data_, *engine, data_.CurrentMailboxFile(), FocusedRow());
    ShowMessageCounts();
    if (focus) FocusRowNear(*focus);
}

void TfrmMain::ClearMessageView() {
    ClearMessageList(true);
    ShowMessageCounts();
}

void TfrmMain::NodeChanged(TFolderNode& node) {
    folderModel_->NodeChanged(node);
    // Counts shown are those of the selected folder, so only its change refreshes them.
    if (&node == SelectedNode()) ShowMessageCounts();
}

void TfrmMain::NodeMadeVisible(TFolderNode& node) {
    // Each ancestor is expanded, from the parent up to the root, so the node can be seen.
    for (TFolderNode* p = node.Parent(); p; p = p->Parent()) {
        lstFolders_->expand(folderModel_->IndexOf(p));
    }
}

void TfrmMain::TreeAboutToChange() {
    // The selection is remembered before the model resets; TreeChanged restores it and must follow
    // each call.
    treeFocusBeforeChange_ = SelectedNode();
    folderModel_->BeginChange();
}

void TfrmMain::TreeChanged() {
    folderModel_->EndChange();
    // Expanding and reselecting below must not open a folder again, so the current-row handler is
    // suspended until the end.
    suspendFolderChange_ = true;
    // Walks the whole model depth first and expands every node marked Expanded.
    std::function<void(const QModelIndex&)> expandMarked = [&](const QModelIndex& parent) {
        for (int r = 0; r < folderModel_->rowCount(parent); ++r) {
            const QModelIndex idx = folderModel_->index(r, 0, parent);
            if (TFolderTreeModel::NodeOf(idx)->Expanded) lstFolders_->expand(idx);
            expandMarked(idx);
        }
    };
    expandMarked(QModelIndex());
    // The remembered folder is selected again only if it is still in the tree.
    if (folderModel_->Contains(treeFocusBeforeChange_)) {
        lstFolders_->setCurrentIndex(folderModel_->IndexOf(treeFocusBeforeChange_));
    }
    suspendFolderChange_ = false;
    treeFocusBeforeChange_ = nullptr;
}

void TfrmMain::FocusRoot() { SelectNode(tree_->Root()); }

void TfrmMain::OpenFocusedNode() {
    TFolderNode* node = SelectedNode();
    // With no selection the root is selected instead of opening anything.
    if (!node) {
        SelectNode(tree_->Root());
        return;
    }
    FolderChanged(node);
}

PromptAnswer TfrmMain::AskEmptyTrash(bool& dontAskAgain) {
    TfrmEmptyTrash dialog(this);
    const bool yes = dialog.exec() == QDialog::Accepted;
    // The check box is read whatever the answer, so it can be kept for Yes and No alike.
    dontAskAgain = dialog.DontAskAgain();
    return yes ? PromptAnswer::Yes : PromptAnswer::No;
}
