/*
 * Builds a thread tree placed beside the flat message list and keeps it in step with the message
 * list model through that model's signals. A reset means a new or reloaded mailbox, and a new
 * mailbox reads its saved on/off choice from the options file. Inserted rows are fetched and
 * threaded, removed rows are dropped by key, and changed rows pass on their read marks. Choosing a
 * thread row moves the flat list's focus, with `following_` stopping that move from echoing back.
 * Rows taken from the sent mailbox are fetched from it and shown straight in the reading pane.
 */
#include "ui/main/MainConversations.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "qdb/TQDB.h"
#include "store/TDataMain.h"
#include "ui/main/ConversationModel.h"
#include "ui/main/MainViews.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageView.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

// The mailbox as the options file names it: its path below the mail folder.
std::string RelativeToMailDir(const std::string& path) {
    // A prefix test: with a mail folder of "/m/", the path "/m/Inbox" gives "Inbox", and a path
    // outside the folder is returned whole.
    const std::string& mailDir = Locations().MailDir;
    return path.rfind(mailDir, 0) == 0 ? path.substr(mailDir.size()) : path;
}

}  // namespace

TMainConversations::TMainConversations(TParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    model_ = new TConversationModel(parts_.prefixes, this);
    threads_ = new QTreeView;
    threads_->setObjectName(QStringLiteral("lstThreads"));
    threads_->setModel(model_);
    threads_->setUniformRowHeights(true);
    threads_->setAllColumnsShowFocus(true);
    threads_->setSelectionBehavior(QAbstractItemView::SelectRows);
    threads_->setItemDelegate(new TBoldRowDelegate(mrUnread, threads_));
    threads_->header()->setStretchLastSection(false);
    // Only the subject column stretches, so the other columns keep their widths when the view
    // resizes.
    threads_->header()->setSectionResizeMode(mcSubject, QHeaderView::Stretch);
    // The filter adds the "*" and "n" keys on top of the tree view's own keys.
    threads_->installEventFilter(this);
    // Stays hidden until Show(true) swaps it with the message list.
    threads_->hide();
    // Beside the message list, in whatever holds it (a box under the filter bar, or the splitter).
    if (auto* box = qobject_cast<QBoxLayout*>(parts_.messageList.parentWidget()->layout())) {
        box->insertWidget(box->indexOf(&parts_.messageList) + 1, threads_);
    } else {
        parts_.place.insertWidget(parts_.place.indexOf(&parts_.messageList) + 1, threads_);
    }

    TMessageListModel& messages = parts_.messages;
    connect(&messages, &QAbstractItemModel::modelReset, this, [this] { MailboxChanged(); });
    connect(&messages, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { RowsArrived(first, last); });
    connect(&messages, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                // The keys are read here because the rows can still be read before removal; they
                // are kept even while hidden.
                for (int r = first; r <= last; ++r) leaving_.push_back(parts_.messages.Row(r).Key);
            });
    connect(&messages, &QAbstractItemModel::rowsRemoved, this, [this] {
        // leaving_ is cleared in every case, so keys gathered while the list is hidden do not pile
        // up.
        if (shown_) model_->Remove(leaving_);
        leaving_.clear();
        if (shown_) FollowMessageList();
    });
    connect(&messages, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                ReadMarksChanged(from.row(), to.row());
            });
    connect(threads_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { CurrentChanged(); });
    connect(parts_.messageList.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] {
                // Skipped while CurrentChanged is moving the message list itself, which would
                // otherwise select back into this list.
                if (shown_ && !following_) FollowMessageList();
            });
}

TMainConversations::~TMainConversations() = default;

void TMainConversations::MailboxChanged() {
    const std::string mailbox = parts_.data.CurrentMailboxFile();
    // Only a change of mailbox reads the options file; a reset of the same mailbox just reloads
    // when shown.
    if (mailbox != mailbox_) {
        mailbox_ = mailbox;
        const IniFile options(Locations().OptionsFile);
        // An empty mailbox path always shows the flat list.
        Show(!mailbox.empty() && ReadConversationView(options, RelativeToMailDir(mailbox)));
    } else if (shown_) {
        Reload();
    }
}

void TMainConversations::Toggle() {
    // There is no mailbox to record the choice for.
    if (mailbox_.empty()) return;
    Show(!shown_);
    IniFile options(Locations().OptionsFile);
    // The choice is stored under the mailbox's path below the mail folder, then written to disk.
    WriteConversationView(options, RelativeToMailDir(mailbox_), shown_);
    options.UpdateFile();
}

void TMainConversations::Show(bool on) {
    shown_ = on;
    // action_ stays null until SetAction, so the check mark follows only once it is set.
    if (action_) action_->setChecked(on);
    if (on) {
        Reload();
    } else {
        // Hiding empties the model, so no stale threads are left when it shows again.
        model_->Clear();
    }
    // The flat list hides while threads show but keeps the focus that commands and the reading
    // pane use.
    parts_.messageList.setVisible(!on);
    threads_->setVisible(on);
    if (on) threads_->setFocus();
}

void TMainConversations::Reload() {
    const TQDBRef shown = parts_.data.CurrentMailbox();
    // No open mailbox leaves the tree empty.
    if (!shown) {
        model_->Clear();
        return;
    }
    const std::string sentPath = parts_.sentItemsPath();
    TQDBRef sent;
    // Sent messages are merged only when another mailbox is shown, a sent path exists and it
    // opens; showing "Sent Items" itself loads it once. The order means OpenMailbox is not called
    // otherwise.
    const bool withSent = mailbox_ != sentPath && !sentPath.empty() &&
                          parts_.data.OpenMailbox(sentPath, "Conversations", sent);
    model_->Load(*shown, withSent ? sent.get() : nullptr);
    // The sent mailbox is closed right after loading; ShowSentMessage opens it again when one of
    // its messages is chosen.
    if (withSent) parts_.data.CloseMailbox(sent);
    FollowMessageList();
}

void TMainConversations::FollowMessageList() {
    const int focused = parts_.messageList.currentIndex().row();
    // row() is -1 when the message list has no focus, and then the selection stays as it is.
    if (focused < 0) return;
    const auto place = model_->List().PlaceOf(parts_.messages.Row(focused).Key);
    // A key not found in the threads leaves the selection unchanged.
    if (place) Select(model_->IndexOf(*place));
}

void TMainConversations::RowsArrived(int first, int last) {
    const TQDBRef engine = parts_.data.CurrentMailbox();
    // Arrivals while hidden are not tracked; the next Reload picks them up.
    if (!shown_ || !engine) return;
    for (int r = first; r <= last; ++r) {
        // The header part only: what the row lacks are the ids that thread it.
        cPR3Message rec;
        const std::string key = parts_.messages.Row(r).Key;
        // A row whose fetch fails is not threaded.
        if (parts_.data.FetchMessage(*engine, key, -1, false, rec)) model_->Add(key, rec, false);
    }
    // After new rows, the focused message is selected again, since its place in the tree may have
    // moved.
    FollowMessageList();
}

void TMainConversations::ReadMarksChanged(int first, int last) {
    if (!shown_) return;
    for (int r = first; r <= last; ++r) {
        const cMessageRow& row = parts_.messages.Row(r);
        // Each changed row passes its current read flag, whether or not that flag is what changed.
        model_->SetRead(row.Key, row.IsRead);
    }
}

void TMainConversations::Select(const QModelIndex& index) {
    if (!index.isValid()) return;
    // The parent thread is expanded first, so the chosen reply is visible.
    if (index.parent().isValid()) threads_->expand(index.parent());
    threads_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TMainConversations::CurrentChanged() {
    const cConversationRow* row = model_->RowAt(threads_->currentIndex());
    // A null row means the current index has no message, so nothing follows.
    if (!row) return;
    // Raised for the whole update, so the message list's currentChanged handler leaves this list
    // alone.
    following_ = true;
    if (row->FromSent) {
        // A sent message has no flat row, so the flat selection is cleared and the message is
        // shown directly.
        parts_.messageList.selectionModel()->clear();
        ShowSentMessage(row->Row.Key);
    } else {
        const int flat = parts_.messages.RowOfKey(row->Row.Key);
        // -1 when the message has already left the flat list; then its focus stays where it was.
        if (flat >= 0) {
            parts_.messageList.selectionModel()->setCurrentIndex(
                parts_.messages.index(flat, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    following_ = false;
}

void TMainConversations::ShowSentMessage(const std::string& key) {
    TQDBRef sent;
    // The sent mailbox is opened for each message shown and closed again before display.
    if (!parts_.data.OpenMailbox(parts_.sentItemsPath(), "Conversations", sent)) return;
    cPR3Message rec;
    const bool read = parts_.data.FetchMessage(*sent, key, -1, true, rec);
    parts_.data.CloseMailbox(sent);
    if (read) parts_.view.ShowMessage(rec, ReadOption(opt::AutoScanForLinks));
}

void TMainConversations::GoToNextUnread() {
    // The search starts from the current place; when no unread message follows, nothing changes.
    const auto next = model_->List().NextUnread(model_->PlaceOf(threads_->currentIndex()));
    if (next) Select(model_->IndexOf(*next));
}

bool TMainConversations::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the thread tree are handled; all else passes through.
    if (watched != threads_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl and Alt combinations go on to the window's shortcuts.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    // The typed text is compared, not the key code, so "*" counts however the keyboard produces
    // it; returning true consumes it. Other keys, such as Right and Left, reach the tree view.
    if (key->text() == QLatin1String("*")) {
        threads_->expandAll();
        return true;
    }
    if (key->text() == QLatin1String("n")) {
        GoToNextUnread();
        return true;
    }
    return false;
}

std::vector<TActionRow> ConversationCommandRows(TMainConversations& conversations) {
    // One row with no shortcut; its check state is kept in step only once SetAction is given the
    // action built from it.
    TActionRow row{"mnuConversationView", "Conversations", QKeySequence(),
                   [&conversations] { conversations.Toggle(); }};
    row.icon = CommandPicture("view-list-tree", QStyle::SP_FileDialogListView);
    row.checkable = true;
    return {row};
}
