// The main window: folder tree, contact pane, message list and reading pane, with the
// menus, toolbar, status bar and tray icon. It owns the data module and the folder tree
// of the program and is the store's view (IStoreView): the store tells it about added
// rows, changed counters and changed tree structure.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/IStoreView.h"
#include "store/TDataMain.h"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QMimeData;
class QPrinter;
class QSplitter;
class QStackedWidget;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class TFolderTree;
class TFolderNode;
class TFolderTreeModel;
class TFolderTreeView;
class TMessageListModel;
class TMessageListView;
class TMessageView;
class TMainRuns;
class TQtPrompter;
struct cMessageRow;

class TfrmMain : public QMainWindow, public IStoreView {
    Q_OBJECT
  public:
    // Builds the folder tree of Locations().MailDir and reads the window's settings from
    // the options file. No mailbox is open until a node is selected.
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    TDataMain& Data() { return data_; }
    TFolderTree& Tree() { return *tree_; }
    TFolderTreeModel& FolderModel() { return *folderModel_; }
    TMessageListModel& MessageModel() { return *messageModel_; }
    TMessageView& View() { return *view_; }

    // --- routines other parts use ---

    // Focuses and selects `node` and runs the folder selection for it.
    void SelectNode(TFolderNode* node);
    // The start: the root is selected, no mailbox is shown.
    void SelectRoot();
    // Selects the Inbox, which opens it into the message list (the start-up view).
    void SelectInbox();
    // The start: opens the Inbox, shows the window unless it starts in the tray, and
    // starts the start-up mail check (`checkMail`, or the option), hidden in the tray.
    void ShowAtStart(bool checkMail);
    // Whether a tray icon is there to bring the window back.
    bool TrayUsable() const;
    TFolderNode* SelectedNode() const;
    void LoadMailboxIntoList(const std::string& path);
    void ShowMessageCounts();
    void ClearMessageList(bool refresh);
    void SetTrayState(int picture, const QString& tooltip);
    void SetWorkOffline(bool value, bool save, bool updateMenu);
    bool WorkOffline() const { return workOffline_; }
    // Asks to go online; true when the window is online afterwards.
    bool PromptGoOnline();
    void MoveSelectedMessages(TQDB& target, bool move);
    void MarkSelectedMessages(bool read);
    void StartHangUpCountdown();
    void StopHangUpCountdown();
    // Status bar panels 0 (fetch) and 1 (send).
    void SetFetchStatus(const QString& text);
    void SetSendStatus(const QString& text);

    // --- commands (menu, toolbar, popups, shortcuts) ---

    void DeleteSelected();
    void CopyOrMoveToMailbox(bool move);
    void ToggleFullScreenView();
    void ShowMessageProperties();
    void PrintFocusedMessage(QPrinter& printer);
    bool SaveFocusedMessageAs(const QString& file);
    void WrapFocusedMessage();
    void ShowBodyWithLinks();
    void BlockSelectedSender();
    void AddSelectedSendersToAddressBook();
    void EmptyTrashCommand();
    void ToggleMinimizeToTray();

    // --- drag and drop onto the folder tree ---

    bool CanDropOn(const QMimeData* mime, TFolderNode* target) const;
    void DropOn(const QMimeData* mime, TFolderNode* target);

    // Windows that must end before the mailboxes close (the fetch and send windows).
    // Each is asked to stop; the close waits until they are gone.
    void AddRunWindow(QWidget* window);

    // --- IStoreView ---
    void MessageAdded(const std::string& key, const cPR3Message& rec) override;
    void ReloadMessageList() override;
    void ClearMessageView() override;
    void NodeChanged(TFolderNode& node) override;
    void NodeMadeVisible(TFolderNode& node) override;
    void TreeAboutToChange() override;
    void TreeChanged() override;
    void FocusRoot() override;
    void OpenFocusedNode() override;
    PromptAnswer AskEmptyTrash(bool& dontAskAgain) override;

    // Menu, toolbar and popup commands, by the names of the window's controls.
    QAction* mnuNewFolder;
    QAction* mnuRenameFolder;
    QAction* mnuDeleteFolder;
    QAction* mnuNewMailbox;
    QAction* mnuRenameMailbox;
    QAction* mnuDeleteMailbox;
    QAction* mnuEmptyMailbox;
    QAction* mnuCompressMailbox;
    QAction* mnuPasswordProtect;
    QAction* mnuRemovePassword;
    QAction* mnuCopyMessageTo;
    QAction* mnuMoveMessageTo;
    QAction* mnuSaveMessageAs;
    QAction* mnuPrint;
    QAction* mnuWorkOffline;
    QAction* mnuExit;
    QAction* mnuContactPane;
    QAction* mnuMessageHeaders;
    QAction* mnuStatusBar;
    QAction* mnuCopySelection;
    QAction* mnuSelectAll;
    QAction* mnuMarkAsRead;
    QAction* mnuMarkAsUnread;
    QAction* mnuDelete;
    QAction* mnuProperties;
    QAction* mnuMinimizeToTray;
    QAction* mnuOpenAttachmentFolder;
    QAction* mnuBlockSender;
    QAction* mnuAddSender;
    QAction* mnuLaunchBrowser;
    QAction* mnuAbout;
    QAction* tbViewFullScreen;
    QAction* tbEmptyTrash;
    QAction* popSendNow;
    // Fetch and send commands; they stay hidden until a runner is installed.
    QAction* mnuCheckMail;
    QAction* mnuCheckMailUsing;
    QAction* mnuSendUnsent;

    // What the fetch and send runs plug in: start a fetch (account empty: all; shown,
    // ask to go online, create an account when none), send every message of "Unsent",
    // and send the selected messages of "Unsent".
    struct TRunHooks {
        std::function<void(const std::string& account, bool hidden, bool askOnline)> StartGetMail;
        std::function<bool()> SendUnsentMessages;
        std::function<void(const std::string& path, const std::vector<std::string>& keys)> SendNow;
        // A new unread message was shown: the next new-mail notice counts from zero.
        std::function<void()> ResetNewMail;
    };
    void SetRunHooks(TRunHooks hooks);
    // "Send unsent messages": whether anything was queued.
    bool SendUnsent() { return hooks_.SendUnsentMessages && hooks_.SendUnsentMessages(); }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // creation (TfrmMain.cpp)
    void BuildLayout();
    void BuildStatusBar();
    void BuildTray();
    void ReadSettings();
    void ApplyColumnLayout();
    void ApplyFonts();
    // actions (TfrmMainActions.cpp)
    void CreateActions();
    void CreateFolderActions();
    void CreateMessageActions();
    void CreateToolActions();
    void BuildMenus();
    void BuildToolbar();
    void BuildPopups();
    void EnableFolderCommands(const TFolderNode* node);
    void EnableMessageCommands(bool haveRow);
    // folders (TfrmMainFolders.cpp)
    void FolderChanged(TFolderNode* node);
    void NewMailboxCommand();
    void NewFolderCommand();
    void RenameNodeCommand();
    void DeleteNodeCommand();
    void PasswordProtectCommand();
    void FolderPopup(const QPoint& pos);
    bool MailboxDropAllowed(const TFolderNode& mailbox, const TFolderNode* target) const;
    // messages (TfrmMainMessages.cpp)
    void MessageFocusChanged();
    void ShowMessageInView(const std::string& key);
    bool FetchFocused(bool full, cPR3Message& rec);
    std::vector<int> SelectedRowNumbers() const;
    std::vector<std::string> KeysOf(const std::vector<int>& rows) const;
    // The rows left the mailbox (Removed), or perhaps not all did: the list follows.
    void RowsLeftList(const std::vector<int>& rows, TRemoval removal);
    int FocusedRow() const;
    void FocusRowNear(int row);
    void MarkReadTimeout();
    void MessagePopup(const QPoint& pos);
    void SelectAllCommand();
    void FullScreenStep(int delta);
    void SaveMessageAsCommand();
    void PrintCommand();
    void SendNowCommand();
    // close, persistence, status bar, tray (TfrmMainClose.cpp)
    bool RunWindowsEnded();
    void SaveLayout();
    void SaveColumnLayoutNow();
    void SetPaneVisible(int which, bool on, bool save);
    void StatusBarDoubleClick(int panel);
    void HangUpTick();
    void TrayActivated(int reason);
    // Runs `work`, reporting an exception that escapes it.
    void Guarded(const std::function<void()>& work);

    std::unique_ptr<TQtPrompter> prompter_;
    TDataMain data_;
    std::unique_ptr<TFolderTree> tree_;
    std::unique_ptr<TMainRuns> runs_;  // before the models: its windows go first
    TFolderTreeModel* folderModel_;
    TMessageListModel* messageModel_;
    TRunHooks hooks_;

    QStackedWidget* stack_;
    QSplitter* mainSplitter_;
    QWidget* leftPane_;
    QSplitter* leftSplitter_;
    QWidget* contactPane_;
    QComboBox* cboContactGroups_;
    QListWidget* lstContacts_;
    QSplitter* rightSplitter_;
    TFolderTreeView* lstFolders_;
    TMessageListView* lstMsgs_;
    TMessageView* view_;
    QWidget* fullScreenHolder_;
    QWidget* hangUpPanel_;
    QLabel* hangUpLabel_;
    QLabel* panels_[4];
    QLabel* fetchPicture_;
    QToolBar* toolbar_;
    QMenu* messagePopup_;
    QMenu* folderPopup_;
    QMenu* mailboxPopup_;
    QSystemTrayIcon* tray_ = nullptr;
    QTimer* markReadTimer_;
    QTimer* checkMailTimer_;
    QTimer* hangUpTimer_;

    TFolderNode* treeFocusBeforeChange_ = nullptr;
    TFolderNode* dragOriginNode_ = nullptr;
    bool suspendFolderChange_ = false;
    bool markReadEnabled_ = true;
    bool showFullFrom_ = false;
    bool workOffline_ = false;
    bool closing_ = false;
    int hangUpCounter_ = 0;
    int trayPicture_ = 28;
    std::vector<QPointer<QWidget>> runWindows_;
};
