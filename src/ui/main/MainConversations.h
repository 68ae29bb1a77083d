// The conversation view of the main window: a second list in the place of the message
// list, shown for the mailboxes the user chose it for. It follows the message list: the
// same mailbox, its arrivals, departures and read marks; choosing one of the mailbox's
// messages focuses it in the (hidden) message list, so the reading pane and every command
// work on it as before. The user's own answers from "Sent Items" are shown read-only.
//
// Keys: Right and Left expand and collapse a thread, "*" expands all, "n" goes to the
// next unread message across threads.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "ui/widgets/ActionTable.h"

class QAction;
class QSplitter;
class QTreeView;
class TConversationModel;
class TDataMain;
class TMessageListModel;
class TMessageView;

class TMainConversations : public QObject {
    Q_OBJECT
  public:
    struct TParts {
        TDataMain& data;
        TMessageListModel& messages;
        QTreeView& messageList;  // the flat list, hidden while conversations show
        TMessageView& view;
        QSplitter& place;                            // where the message list sits
        std::function<std::string()> sentItemsPath;  // "" when there is none
        std::vector<std::string> prefixes;           // the configured reply and forward prefixes
    };
    // Builds the list "lstThreads" beside the message list, hidden.
    TMainConversations(TParts parts, QObject* parent);
    ~TMainConversations() override;

    // The checkable "View > Conversations" action, kept in step with what shows.
    void SetAction(QAction* action) { action_ = action; }
    // Shows the current mailbox as conversations or as the flat list, and keeps the choice
    // for that mailbox in the options file.
    void Toggle();
    bool Shown() const { return shown_; }
    QTreeView& ThreadList() { return *threads_; }
    TConversationModel& Model() { return *model_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void MailboxChanged();
    void Show(bool on);
    void Reload();
    void RowsArrived(int first, int last);
    void ReadMarksChanged(int first, int last);
    void CurrentChanged();
    void ShowSentMessage(const std::string& key);
    void GoToNextUnread();
    void Select(const class QModelIndex& index);
    // Selects the message the message list has the focus on, when it shows here.
    void FollowMessageList();

    TParts parts_;
    TConversationModel* model_;
    QTreeView* threads_;
    QAction* action_ = nullptr;
    std::string mailbox_;  // the mailbox the list was last chosen for
    std::vector<std::string> leaving_;
    bool shown_ = false;
    bool following_ = false;  // the list itself moves the message list's focus
};

// The checkable "Conversations" command of the View menu and the toolbar.
std::vector<TActionRow> ConversationCommandRows(TMainConversations& conversations);
