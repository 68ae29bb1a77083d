// The main window: folder tree, contact pane, message list and reading pane. It shows the
// data module and the folder tree the program hands it and is the store's view
// (IStoreView): the store tells it about added rows, changed counters and changed tree
// structure. Its parts: the commands are one actions table (TfrmMainActions.cpp,
// ActionTable.h), the status bar, tray and offline mode are TMainStatus; the fetch and send
// runs, the composition windows and the address book window are the program's, reached
// through the parts given. Every question goes through the IPrompter given.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "personal/RemoteContent.h"
#include "store/IStoreView.h"
#include "store/TDataMain.h"
#include "ui/widgets/ActionTable.h"

class ICompositionOpener;
class IMailRuns;
class IPrompter;
class IniFile;
class QAction;
class QComboBox;
class QListWidget;
class QMenu;
class QMimeData;
class QPrinter;
class QSplitter;
class QStackedWidget;
class QTimer;
class TImapWatchers;
class QToolBar;
class TFolderTree;
class TFolderNode;
class TFolderTreeModel;
class TFolderTreeView;
class TMessageListModel;
class TMessageListView;
class TMessageView;
class TMainAutoCommit;
class TAddressBookSlot;
class TCompositionWindows;
class TMainContactPane;
class TMainSearchIndex;
class TMessageFilterBar;
class TMainConversations;
class TMainStatus;
struct TRulePlace;
struct cMessageRow;

// What the program hands its main window; none is owned, all outlive the window.
struct TMainWindowParts {
    IPrompter& prompter;
    TDataMain& data;
    // The folder tree of the mail folder, over `data`.
    TFolderTree& tree;
    // The fetch and send runs the window's commands start.
    IMailRuns& runs;
    // Where new messages open (new, reply, forward, links, contacts, the tray).
    ICompositionOpener& opener;
    // The composition windows: edit as new and continue editing load a message into a new
    // one, and they close before the window does.
    TCompositionWindows& compositions;
    TAddressBookSlot& addressBook;
};

class TfrmMain : public QMainWindow, public IStoreView {
    Q_OBJECT
  public:
    // Fills the folder tree and reads the window's settings from the options file. No
    // mailbox is open until a node is selected.
    explicit TfrmMain(const TMainWindowParts& parts, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TDataMain& Data() { return data_; }
    TFolderTree& Tree() { return *tree_; }
    IMailRuns& Runs() { return runs_; }
    ICompositionOpener& Opener() { return opener_; }
    TCompositionWindows& Compositions() { return compositions_; }
    TAddressBookSlot& AddressBook() { return addressBook_; }
    // Where the rules windows find the mailboxes: this window's folder tree.
    TRulePlace RulePlace();
    TFolderTreeModel& FolderModel() { return *folderModel_; }
    TMessageListModel& MessageModel() { return *messageModel_; }
    TMessageView& View() { return *view_; }
    TMainStatus& Status() { return *status_; }
    TMainSearchIndex& SearchIndex() { return *searchIndex_; }
    TMessageFilterBar& FilterBar() { return *filterBar_; }
    const TActionTable& Actions() const { return *actions_; }
    TMainContactPane& Contacts() { return *contacts_; }
    TMainConversations& Conversations() { return *conversations_; }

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
    TFolderNode* SelectedNode() const;
    void LoadMailboxIntoList(const std::string& path);
    void ShowMessageCounts();
    void ClearMessageList(bool refresh);
    void MoveSelectedMessages(TQDB& target, bool move);
    void MarkSelectedMessages(bool read);
    void StartHangUpCountdown();
    void StopHangUpCountdown();
    // The options file was changed: the timers (restarted), the tray icon and the From
    // column follow it at once, and the fonts when `fontsChanged`.
    void ApplyOptions(bool fontsChanged);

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
    // Reads the focused message (`key`, when given, receives its key); false when none.
    bool ReadFocusedMessage(bool full, cPR3Message& rec, std::string* key = nullptr);
    IPrompter& Prompter() { return *prompter_; }

    // --- drag and drop onto the folder tree ---

    bool CanDropOn(const QMimeData* mime, TFolderNode* target) const;
    void DropOn(const QMimeData* mime, TFolderNode* target);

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

    // --- what the runs show and ask through the program ---
    std::string UnsentMailboxFile() const;
    void SetFetchStatus(const QString& text);
    void SetSendStatus(const QString& text);
    void SetTrayState(int picture, const QString& tooltip);
    bool WorkOffline() const;
    bool PromptGoOnline();

    // The conditions of the window's commands (the actions table's enabled-when and
    // visible-when columns).
    static constexpr TActionState kOnFolder = 1u << 0;   // a folder is selected
    static constexpr TActionState kOnMailbox = 1u << 1;  // a mailbox is selected
    static constexpr TActionState kOnUserMailbox =
        1u << 2;  // a mailbox other than the special ones is selected
    static constexpr TActionState kOnMessage = 1u << 3;  // a message has the focus
    static constexpr TActionState kCanSendNow =
        1u << 6;  // "Unsent" is selected and can send single messages
    static constexpr TActionState kOnProtectedMailbox =
        1u << 7;  // the selected mailbox is open and has a password
    static constexpr TActionState kHasTextSelection =
        1u << 8;  // text of the shown message is selected
    // The actions the window's code and tests reach by name; every action of the table
    // is also found by Actions().Action(name).
    QAction* mnuSaveMessageAs;
    QAction* mnuWorkOffline;
    QAction* mnuContactPane;
    QAction* mnuMessageHeaders;
    QAction* mnuStatusBar;
    QAction* mnuMarkAsRead;
    QAction* mnuDelete;
    QAction* tbViewFullScreen;
    // Fetch and send commands.
    QAction* mnuCheckMail;
    QAction* mnuCheckMailUsing;
    QAction* mnuSendUnsent;

    IPrompter& Prompter() const { return *prompter_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // creation (TfrmMain.cpp)
    void BuildLayout();
    // The message list under its filter bar.
    QWidget* BuildFilteredList();
    void BuildConversations();
    void BuildFolderPane();
    void BuildMessageList();
    void ConnectStatus();
    // Starts the IDLE watches of the IMAP accounts; new mail starts a fetch of its account.
    void StartImapPush();
    // settings and layout (TfrmMainSettings.cpp)
    void ReadSettings();
    void ReadPositions(const IniFile& ini);
    void ReadSwitches(const IniFile& ini);
    void ApplyColumnLayout();
    void ApplyFonts();
    // actions (TfrmMainActions.cpp)
    std::vector<TActionRow> FolderActionRows();
    std::vector<TActionRow> MessageActionRows();
    std::vector<TActionRow> ToolActionRows();
    std::vector<TActionRow> RunActionRows();
    void CreateActions();
    void BuildMenus();
    void BuildToolbar();
    void BuildPopups();
    // Sets the command conditions of `mask` to `bits`.
    void SetCommandState(TActionState mask, TActionState bits);
    void EnableFolderCommands(const TFolderNode* node);
    // Whether `node` is the open mailbox and that has a password.
    bool IsProtectedMailbox(const TFolderNode* node) const;
    // "Send unsent messages", saying so in the send panel when there is nothing to send.
    void SendUnsentCommand();
    void EnableMessageCommands(bool haveRow);
    void CheckMailCommand();
    void CheckMailUsingCommand();
    // "Fetch mail from default account": a fetch of "Accounts"/"DefaultAccount" when set.
    void FetchDefaultAccountCommand();
    // The toolbar's popup offers the commands of no menu as buttons (checked: on the toolbar).
    void BuildToolbarPopup();
    void PlaceFetchDefaultButton(bool onToolbar);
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
    // persistence, panes, close (TfrmMainSettings.cpp)
    void SaveLayout();
    void SaveColumnLayoutNow();
    void SetPaneVisible(int which, bool on, bool save);
    // Runs `work`, reporting an exception that escapes it.
    void Guarded(const std::function<void()>& work);

    IPrompter* prompter_;
    TDataMain& data_;
    TFolderTree* tree_;
    IMailRuns& runs_;
    ICompositionOpener& opener_;
    TCompositionWindows& compositions_;
    TAddressBookSlot& addressBook_;
    std::unique_ptr<TRemoteContentList> remoteContent_;  // senders allowed to load from the web
    std::unique_ptr<TImapWatchers> imapWatch_;           // IDLE push of the IMAP accounts
    TFolderTreeModel* folderModel_;
    TMessageListModel* messageModel_;
    std::unique_ptr<TActionTable> actions_;
    TMainStatus* status_;
    TMainContactPane* contacts_ = nullptr;
    TMainConversations* conversations_ = nullptr;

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
    TMessageFilterBar* filterBar_;
    TMessageView* view_;
    QWidget* fullScreenHolder_;
    QToolBar* toolbar_;
    QMenu* toolbarPopup_ = nullptr;
    QMenu* messagePopup_;
    QMenu* folderPopup_;
    QMenu* mailboxPopup_;
    QTimer* markReadTimer_;
    QTimer* checkMailTimer_;

    TFolderNode* treeFocusBeforeChange_ = nullptr;
    TFolderNode* dragOriginNode_ = nullptr;
    bool suspendFolderChange_ = false;
    bool markReadEnabled_ = true;
    bool showFullFrom_ = false;
    std::unique_ptr<TMainSearchIndex> searchIndex_;
    // Last, so it goes first: the focus changes of the window's own closing must not reach
    // a data module that is gone.
    std::unique_ptr<TMainAutoCommit> autoCommit_;
};
