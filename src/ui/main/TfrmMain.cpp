// The main window's creation and layout, the store's notifications, and what it offers the
// runs as their host. Commands are in TfrmMainActions.cpp, folder handling in
// TfrmMainFolders.cpp, the message list in TfrmMainMessages.cpp, settings and closing in
// TfrmMainSettings.cpp; the status bar and tray are TMainStatus.
#include "ui/main/TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "app/ProgramTitle.h"
#include "app/Shell.h"
#include "runs/FetchRun.h"
#include "runs/ImapWatch.h"
#include "store/FolderTree.h"
#include "ui/compose/CompositionWindows.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/MainAutoCommit.h"
#include "ui/main/MainComposeCommands.h"
#include "ui/main/MainContactPane.h"
#include "ui/main/MainConversations.h"
#include "ui/main/MainSearchIndex.h"
#include "ui/main/MainStatus.h"
#include "ui/main/MainViews.h"
#include "ui/main/MessageFilterBar.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageView.h"
#include "ui/main/TfrmEmptyTrash.h"
#include "ui/personal/ContactDialogs.h"
#include "ui/rules/RulePlace.h"
#include "ui/runs/MailRuns.h"
#include "ui/widgets/QtPrompter.h"
#include "ui/widgets/UiText.h"

namespace {

// Wider than the first design's 120/90: with today's fonts those cut every subject, sender
// and date short.
constexpr int kDesignColumnWidths[mcColumnCount] = {260, 160, 22, 150, 100};
// Added to the measured width of the date text, so the text clears the cell's margins and is not
// cut.
constexpr int kCellPadding = 16;
// A date with two-digit day, hour and minute (27 Dec 2025, 23:45) for measuring the column.
constexpr double kWideDateValue = 46018.99;

}  // namespace

TfrmMain::TfrmMain(const TMainWindowParts& parts, QWidget* parent)
    : QMainWindow(parent),
      prompter_(&parts.prompter),
      data_(parts.data),
      tree_(&parts.tree),
      runs_(parts.runs),
      opener_(parts.opener),
      compositions_(parts.compositions),
      addressBook_(parts.addressBook) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ToQ(ProgramTitle()));
    setMinimumSize(410, 380);
    // The window registers as the view of both the store and the tree, so it hears about added
    // rows, counters and structure changes; the destructor clears both registrations.
    data_.SetView(this);
    // Lets long store work keep the window responsive by handling pending events for up to 20 ms
    // on each call.
    data_.SetPump([] { QApplication::processEvents(QEventLoop::AllEvents, 20); });
    tree_->SetView(this);
    folderModel_ = new TFolderTreeModel(*tree_, this);
    messageModel_ = new TMessageListModel(this);
    markReadTimer_ = new QTimer(this);
    markReadTimer_->setSingleShot(true);
    markReadTimer_->setObjectName(QStringLiteral("tmrMarkRead"));
    checkMailTimer_ = new QTimer(this);
    checkMailTimer_->setObjectName(QStringLiteral("tmrCheckMail"));
    // Minutes apart: whole seconds are precise enough.
    checkMailTimer_->setTimerType(Qt::VeryCoarseTimer);
    // Created before BuildLayout, which places status_->HangUpPanel() under the main splitter.
    status_ = new TMainStatus(*this, *prompter_, opener_);

    // The steps depend on this order: BuildConversations uses the list, view and right splitter
    // made by BuildLayout, and the contact pane below uses the combo and list made by
    // BuildFolderPane.
    BuildLayout();
    BuildConversations();
    CreateActions();
    BuildMenus();
    BuildToolbar();
    BuildPopups();
    BuildToolbarPopup();
    // Its close hook triggers the pane's menu action only while that action is checked, so the
    // pane's visibility and the checked state stay in step.
    contacts_ = new TMainContactPane(
        *this, *cboContactGroups_, *lstContacts_,
        {*prompter_, opener_, addressBook_, [this] { return RulePlace(); }}, [this] {
            if (mnuContactPane->isChecked()) mnuContactPane->trigger();
        });
    status_->SetContactsMenu([this](QMenu& menu) { contacts_->FillTrayContacts(menu); });
    ConnectStatus();
    tree_->CreateDefaultMailboxes();
    // Needs the filter bar that BuildLayout made, because the bar is handed the search index at
    // once.
    searchIndex_ = std::make_unique<TMainSearchIndex>(data_, *tree_, *statusBar(), this);
    filterBar_->SetIndex(searchIndex_->Index());
    // Message commands start disabled: no row has the focus yet.
    EnableMessageCommands(false);
    ReadSettings();
    status_->BuildTray();
    InstallCompositionCommands(*this);
    // Made after ReadSettings, with the list header and a callback that saves the column layout
    // when it fires.
    autoCommit_ = std::make_unique<TMainAutoCommit>(
        data_, *lstMsgs_->header(), [this] { SaveColumnLayoutNow(); }, this);

    // Wrapped in Guarded, so an exception from marking a message read is reported instead of
    // escaping the event loop.
    connect(markReadTimer_, &QTimer::timeout, this,
            [this] { Guarded([this] { MarkReadTimeout(); }); });
    // The timed check passes an empty account name and does nothing while the window works
    // offline.
    connect(checkMailTimer_, &QTimer::timeout, this, [this] {
        if (!WorkOffline()) runs_.StartGetMail(std::string(), true, false, {});
    });
    StartImapPush();
}

void TfrmMain::StartImapPush() {
    // The watchers are built from the accounts file as it is at construction.
    imapWatch_ = std::make_unique<TImapWatchers>();
    imapWatch_->Refresh(Locations().AccountsFile);
    auto* pushTimer = new QTimer(this);
    pushTimer->setObjectName(QStringLiteral("tmrImapPush"));
    // An announcement becomes a fetch of that account, as the timed fetch would start it.
    connect(pushTimer, &QTimer::timeout, this, [this] {
        imapWatch_->SetOnline(!WorkOffline());
        for (const std::string& account : imapWatch_->TakeNewMail())
            if (!WorkOffline()) runs_.StartGetMail(account, true, false, {});
    });
    pushTimer->start(250);
}

void TfrmMain::ConnectStatus() {
    // The status bar and tray act through these hooks. A plain check triggers mnuCheckMail, which
    // takes the same path as the menu; a named account starts a fetch with flags that differ from
    // the timed fetch; a change of offline mode sets the menu's check mark.
    status_->SetHooks(
        {[this] { mnuCheckMail->trigger(); },
         [this](const std::string& account) { runs_.StartGetMail(account, false, true, {}); },
         [this] { SendUnsentCommand(); }, [this] { runs_.ShowFetchWindow(); },
         [this](bool offline) { mnuWorkOffline->setChecked(offline); }});
}

TfrmMain::~TfrmMain() {
    autoCommit_.reset();  // the closing below writes everything itself
    // The window is unregistered and the pump cleared before the mailboxes close, so the closing
    // notifies no view and handles no events while the window is being destroyed.
    tree_->SetView(nullptr);
    data_.SetView(nullptr);
    data_.SetPump(nullptr);
    data_.CloseCurrentMailbox();
    data_.CloseAllMailboxes();
}

// Pairs the tree's rule folders with this window's folder model.
TRulePlace TfrmMain::RulePlace() { return {RuleFoldersOf(*tree_), folderModel_}; }

QWidget* TfrmMain::BuildFilteredList() {
    auto* pane = new QWidget(this);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar asks for the current mailbox file through the lambda each time it needs it, so it
    // follows mailbox changes.
    filterBar_ = new TMessageFilterBar(
        *messageModel_, *statusBar(), [this] { return data_.CurrentMailboxFile(); }, pane);
    layout->addWidget(filterBar_);
    layout->addWidget(lstMsgs_);
    // Ctrl+Shift+K works anywhere in the window; the slash key below counts only while the message
    // list has the focus, so typing a slash into other fields is not taken.
    auto* focusFilter = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), this);
    connect(focusFilter, &QShortcut::activated, filterBar_, &TMessageFilterBar::Focus);
    auto* slash = new QShortcut(QKeySequence(Qt::Key_Slash), lstMsgs_);
    slash->setContext(Qt::WidgetShortcut);
    connect(slash, &QShortcut::activated, filterBar_, &TMessageFilterBar::Focus);
    return pane;
}

void TfrmMain::BuildConversations() {
    // Looked up at each call, so a Sent Items node that is renamed or removed later is followed;
    // the result is empty when there is no such node.
    const auto sentItems = [this] {
        const TFolderNode* node = tree_->SpecialNode(npSentItems);
        return node ? node->Info.Path : std::string();
    };
    // The reply and forward prefixes are read once, when the window is built.
    const IniFile options(Locations().OptionsFile);
    conversations_ = new TMainConversations(
        {data_,
         *messageModel_,
         *lstMsgs_,
         *view_,
         *rightSplitter_,
         sentItems,
         {ReadOption(options, opt::ReplyPrefix), ReadOption(options, opt::ForwardPrefix)}},
        this);
}

void TfrmMain::BuildLayout() {
    BuildFolderPane();
    BuildMessageList();
    // If the allowed senders cannot be read, the error is reported and remoteContent_ stays null,
    // so the view gets a null list.
    try {
        remoteContent_ =
            std::make_unique<TRemoteContentList>(Locations().AppDir + kRemoteContentFileName);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while reading the allowed senders.");
    }
    view_ = new TMessageView(*prompter_, this, remoteContent_.get());
    connect(view_, &TMessageView::LinkHovered, this,
            [this](const QString& url) { statusBar()->showMessage(url); });
    view_->Viewer()->installEventFilter(this);
    rightSplitter_ = new QSplitter(Qt::Vertical, this);
    rightSplitter_->setObjectName(QStringLiteral("RightPanePanel"));
    rightSplitter_->addWidget(BuildFilteredList());
    rightSplitter_->addWidget(view_);
    // A larger window gives the list rows too, not only the reading pane.
    rightSplitter_->setStretchFactor(0, 1);
    rightSplitter_->setStretchFactor(1, 1);

    mainSplitter_ = new QSplitter(Qt::Horizontal, this);
    mainSplitter_->addWidget(leftPane_);
    mainSplitter_->addWidget(rightSplitter_);
    mainSplitter_->setStretchFactor(1, 1);

    // Page 0 of the stack is the normal layout, with the hang-up panel under the splitters; page 1
    // is the holder the full-screen view uses.
    auto* normal = new QWidget(this);
    auto* normalLayout = new QVBoxLayout(normal);
    normalLayout->setContentsMargins(0, 0, 0, 0);
    normalLayout->setSpacing(0);
    normalLayout->addWidget(mainSplitter_, 1);
    normalLayout->addWidget(status_->HangUpPanel());
    fullScreenHolder_ = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(fullScreenHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(normal);
    stack_->addWidget(fullScreenHolder_);
    setCentralWidget(stack_);
    // Tab goes the way the eye does: folders, messages, the message, then the contacts.
    setTabOrder(lstFolders_, lstMsgs_);
    setTabOrder(lstMsgs_, view_->Viewer());
    setTabOrder(view_->Viewer(), view_->AttachmentList());
    setTabOrder(view_->AttachmentList(), cboContactGroups_);
    setTabOrder(cboContactGroups_, lstContacts_);

    // Ignored while suspendFolderChange_ is set, so selections made in code during a drag or a
    // tree rebuild do not open a mailbox.
    connect(lstFolders_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!suspendFolderChange_) FolderChanged(TFolderTreeModel::NodeOf(current));
            });
    connect(lstMsgs_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { Guarded([this] { MessageFocusChanged(); }); });
    // A double click first offers the message for editing in place; only when that does not take
    // it does the full-screen view toggle.
    connect(lstMsgs_, &QAbstractItemView::doubleClicked, this, [this] {
        Guarded([this] {
            if (!ContinueEditingInPlace(*this)) ToggleFullScreenView();
        });
    });
    connect(view_, &TMessageView::LinkClicked, this, [this](const QString& url) {
        // A mail address opens a composition; it is not handed on.
        if (url.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
            Guarded([this, url] { compositions_.OpenMailtoLink(url); });
        } else {
            OpenURL(ToStd(url));
        }
    });
}

void TfrmMain::BuildFolderPane() {
    lstFolders_ = new TFolderTreeView(this);
    lstFolders_->setObjectName(QStringLiteral("lstFolders"));
    lstFolders_->setHeaderHidden(true);
    lstFolders_->setModel(folderModel_);
    lstFolders_->setItemDelegate(new TBoldRowDelegate(frBold, lstFolders_));
    // Renaming starts only from the edit key, not from a click or double click.
    lstFolders_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    lstFolders_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree view calls these while dragging over a node and on a drop; the drop runs under
    // Guarded.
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
    leftSplitter_->setStretchFactor(0, 1);
    // The left pane is the splitter itself; mainSplitter_ adds it as its first widget.
    leftPane_ = leftSplitter_;
}

void TfrmMain::BuildMessageList() {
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
    // The subject takes the width the other columns leave, so no room stays empty and no
    // scroll bar comes while the others fit.
    lstMsgs_->header()->setStretchLastSection(false);
    lstMsgs_->header()->setSectionResizeMode(mcSubject, QHeaderView::Stretch);
    // Every column first gets its design width; the date column is then widened when it needs
    // more.
    for (int c = 0; c < mcColumnCount; ++c)
        lstMsgs_->header()->resizeSection(c, kDesignColumnWidths[c]);
    // The date column fits a whole date and time of an unread (bold) row in this locale.
    QFont bold = lstMsgs_->font();
    bold.setBold(true);
    // The width is measured for a bold row in the current locale's date format. For example, text
    // measuring 140 px gives 156 px, which replaces the design width only when it is larger.
    const int dateWidth =
        QFontMetrics(bold).horizontalAdvance(DateTimeText(kWideDateValue)) + kCellPadding;
    lstMsgs_->header()->resizeSection(mcDateTime,
                                      std::max(kDesignColumnWidths[mcDateTime], dateWidth));
    // The list starts sorted newest first.
    lstMsgs_->header()->setSortIndicator(mcDateTime, Qt::DescendingOrder);
    lstMsgs_->installEventFilter(this);
    // Both views share these handlers. They remember the selected node and suspend folder changes,
    // so the selection moving during the drag does not open other mailboxes.
    lstMsgs_->DragStarted = lstFolders_->DragStarted = [this] {
        dragOriginNode_ = SelectedNode();
        suspendFolderChange_ = true;
    };
    // The node that was selected when the drag began is selected again, but only if the drop left
    // it in the model; the selection is restored under suspension, so the mailbox does not reload.
    lstMsgs_->DragEnded = lstFolders_->DragEnded = [this] {
        suspendFolderChange_ = false;
        if (folderModel_->Contains(dragOriginNode_)) {
            suspendFolderChange_ = true;
            lstFolders_->setCurrentIndex(folderModel_->IndexOf(dragOriginNode_));
            suspendFolderChange_ = false;
        }
        dragOriginNode_ = nullptr;
    };
}

// --- the store's notifications ---

void TfrmMain::MessageAdded(const std::string& key, const cPR3Message& rec) {
    // A row that arrives is not selected: selecting it would show it and, through the
    // mark-read timer, mark it read when the user has not even looked at the list.
    messageModel_->InsertRow(MessageRowOf(key, rec));
    // The counters shown for the mailbox include the new row.
    ShowMessageCounts();
}

void TfrmMain::ReloadMessageList() {
    const TQDBRef engine = data_.CurrentMailbox();
    // With no open mailbox there is no list to reload.
    if (!engine) return;
    // The reload is given the focused row and returns the row to focus afterwards, or none; the
    // filter bar is told which file was loaded, so it can apply itself to the new rows.
    const std::optional<int> focus =
        messageModel_->List().Reload(data_, *engine, data_.CurrentMailboxFile(), FocusedRow());
    filterBar_->ListLoaded(data_.CurrentMailboxFile());
    ShowMessageCounts();
    if (focus) FocusRowNear(*focus);
}

void TfrmMain::ClearMessageView() {
    ClearMessageList(true);
    ShowMessageCounts();
}

void TfrmMain::NodeChanged(TFolderNode& node) {
    folderModel_->NodeChanged(node);
    // Counts are redrawn only when the changed node is the selected one; other nodes refresh only
    // in the tree.
    if (&node == SelectedNode()) ShowMessageCounts();
}

void TfrmMain::NodeMadeVisible(TFolderNode& node) {
    // Expands each ancestor up to the root, so the node can be seen; the node itself stays as it
    // was.
    for (TFolderNode* p = node.Parent(); p; p = p->Parent()) {
        lstFolders_->expand(folderModel_->IndexOf(p));
    }
}

void TfrmMain::TreeAboutToChange() {
    // Remembered before the model begins its change, so TreeChanged can select the same node
    // again; the two calls come as a pair.
    treeFocusBeforeChange_ = SelectedNode();
    folderModel_->BeginChange();
}

void TfrmMain::TreeChanged() {
    folderModel_->EndChange();
    // A mailbox renamed, moved or removed: the index follows the tree.
    if (searchIndex_) searchIndex_->RequestAll();
    // Set for the whole restore, so re-selecting the earlier node does not call FolderChanged and
    // reopen its mailbox.
    suspendFolderChange_ = true;
    // Walks the whole model depth first and expands each index whose node has its Expanded flag
    // set.
    std::function<void(const QModelIndex&)> expandMarked = [&](const QModelIndex& parent) {
        for (int r = 0; r < folderModel_->rowCount(parent); ++r) {
            const QModelIndex idx = folderModel_->index(r, 0, parent);
            if (TFolderTreeModel::NodeOf(idx)->Expanded) lstFolders_->expand(idx);
            expandMarked(idx);
        }
    };
    expandMarked(QModelIndex());
    // If the earlier node was removed, no selection is forced and the view keeps whatever current
    // index it has.
    if (folderModel_->Contains(treeFocusBeforeChange_)) {
        lstFolders_->setCurrentIndex(folderModel_->IndexOf(treeFocusBeforeChange_));
    }
    suspendFolderChange_ = false;
    treeFocusBeforeChange_ = nullptr;
}

void TfrmMain::FocusRoot() { SelectNode(tree_->Root()); }

void TfrmMain::OpenFocusedNode() {
    TFolderNode* node = SelectedNode();
    // With no selection, the root is selected; SelectNode runs the folder selection itself, so it
    // returns here.
    if (!node) {
        SelectNode(tree_->Root());
        return;
    }
    FolderChanged(node);
}

PromptAnswer TfrmMain::AskEmptyTrash(bool& dontAskAgain) {
    TfrmEmptyTrash dialog(this);
    const bool yes = dialog.exec() == QDialog::Accepted;
    // The check box is reported whatever the answer, so a No with the box checked is passed on
    // too.
    dontAskAgain = dialog.DontAskAgain();
    return yes ? PromptAnswer::Yes : PromptAnswer::No;
}

// --- what the runs see ---

std::string TfrmMain::UnsentMailboxFile() const {
    const TFolderNode* unsent = tree_->SpecialNode(npUnsent);
    // An empty path means the tree has no Unsent node.
    return unsent ? unsent->Info.Path : std::string();
}

// The runs' status texts, tray state and offline questions are all passed on to TMainStatus.
void TfrmMain::SetFetchStatus(const QString& text) { status_->SetFetchStatus(text); }

void TfrmMain::SetSendStatus(const QString& text) { status_->SetSendStatus(text); }

void TfrmMain::SetTrayState(int picture, const QString& tooltip) {
    status_->SetTrayState(picture, tooltip);
}

bool TfrmMain::WorkOffline() const { return status_->WorkOffline(); }

bool TfrmMain::PromptGoOnline() { return status_->PromptGoOnline(); }

void TfrmMain::StartHangUpCountdown() { status_->StartHangUpCountdown(); }

void TfrmMain::StopHangUpCountdown() { status_->StopHangUpCountdown(); }
