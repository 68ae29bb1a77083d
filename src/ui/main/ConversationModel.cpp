/*
 * Presents a TConversationList as a two-level Qt tree: the top-level rows are threads, and a
 * thread of more than one message has that thread's messages as its child rows. Each index carries
 * a small internal id: 0 for a thread row, or the thread's row plus one for a child. From that id,
 * parent, PlaceOf and RowAt recover the thread and the entry without storing pointers. For a
 * multi-message thread's row, data asks ThreadData first and falls back to the thread's first
 * message. Structural edits reset the whole model through Reset, while SetRead only signals the
 * rows it touched.
 */
#include "ui/main/ConversationModel.h"

#include <QBrush>
#include <QPalette>

#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

// Internal ids: 0 for a thread's row, thread + 1 for the rows below it.
constexpr quintptr kThreadRow = 0;

}  // namespace

TConversationModel::TConversationModel(std::vector<std::string> prefixes, QObject* parent)
    : QAbstractItemModel(parent), list_(std::move(prefixes)) {}

QModelIndex TConversationModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex checks row and column against rowCount and columnCount of the parent, so children
    // of one-message threads and of child rows are refused here.
    if (!hasIndex(row, column, parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, kThreadRow);
    // Offsetting by one keeps thread 0's children (id 1) apart from kThreadRow (id 0).
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex TConversationModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kThreadRow) return {};
    // Undoes the encoding in index: a child with id 3 belongs to the thread at row 2, column 0.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kThreadRow);
}

int TConversationModel::rowCount(const QModelIndex& parent) const {
    const auto& threads = list_.Threads();
    if (!parent.isValid()) return static_cast<int>(threads.size());
    // Only column 0 of a thread row has children; a child row has a non-zero id and none, so the
    // tree never goes deeper than two levels.
    if (parent.internalId() != kThreadRow || parent.column() != 0) return 0;
    const size_t count = threads[static_cast<size_t>(parent.row())].Rows.size();
    // A thread whose Rows has 1 entry shows 0 children, because its message is the thread row
    // itself; 4 entries give 4 children.
    return count > 1 ? static_cast<int>(count) : 0;
}

int TConversationModel::columnCount(const QModelIndex&) const { return mcColumnCount; }

cConversationPlace TConversationModel::PlaceOf(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    // A thread row stands for entry 0, the thread's first message.
    if (index.internalId() == kThreadRow) return {index.row(), 0};
    return {static_cast<int>(index.internalId() - 1), index.row()};
}

QModelIndex TConversationModel::IndexOf(cConversationPlace place) const {
    if (place.Thread < 0 || place.Thread >= static_cast<int>(list_.Threads().size())) return {};
    const QModelIndex thread = index(place.Thread, 0);
    // With no child rows (a one-message thread), the thread's own row answers for the place
    // whatever its Entry.
    return rowCount(thread) == 0 ? thread : index(place.Entry, 0, thread);
}

const cConversationRow* TConversationModel::RowAt(const QModelIndex& index) const {
    const cConversationPlace place = PlaceOf(index);
    if (place.Thread < 0) return nullptr;
    const cConversation& thread = list_.Threads()[static_cast<size_t>(place.Thread)];
    // Entry indexes the thread's Rows, whose elements are resolved to stored rows by list_.Row.
    return &list_.Row(thread.Rows[static_cast<size_t>(place.Entry)]);
}

QVariant TConversationModel::ThreadData(const cConversation& thread, int column, int role) const {
    // Rows.front() needs a non-empty thread; data calls this only for threads with more than one
    // row.
    const cMessageRow& first = list_.Row(thread.Rows.front()).Row;
    if (role == Qt::DisplayRole && column == mcSubject) {
        // Example: subject "Hi" with 5 messages of which 2 are unread gives "Hi  (5, 2 unread)";
        // with none unread, "Hi  (5)".
        QString text = ToQ(first.Subject) + QStringLiteral("  (%1").arg(thread.Rows.size());
        if (thread.Unread > 0) text += QStringLiteral(", %1 unread").arg(thread.Unread);
        return text + QLatin1Char(')');
    }
    if (role == Qt::DisplayRole && column == mcDateTime) return DateTimeText(thread.Newest);
    if (role == mrUnread) return thread.Unread > 0;
    if (role == mrDateValue) return thread.Newest;
    return {};
}

QVariant TConversationModel::data(const QModelIndex& index, int role) const {
    // With IndexIsValid, every index reaching the lookups below belongs to this model, so RowAt
    // cannot return null here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const cConversationPlace place = PlaceOf(index);
    const cConversation& thread = list_.Threads()[static_cast<size_t>(place.Thread)];
    const cConversationRow& shown = *RowAt(index);
    const cMessageRow& row = shown.Row;
    // These roles are answered before the summary check, so a thread row reports its first
    // message's key and Sent status.
    if (role == crThread) return place.Thread;
    if (role == crFromSent) return shown.FromSent;
    if (role == mrKey) return ToQ(row.Key);
    // Only a thread row with children is a summary; a one-message thread is shown exactly as its
    // message.
    const bool summary = index.internalId() == kThreadRow && thread.Rows.size() > 1;
    if (summary) {
        // What the thread says of itself; the rest is its first message's.
        QVariant value = ThreadData(thread, index.column(), role);
        // Roles and columns ThreadData leaves empty (decoration, foreground, From, Account) fall
        // through to the first message.
        if (value.isValid()) return value;
    }
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case mcSubject: {
                    // Child rows are indented three spaces per depth level: depth 2 gives six
                    // leading spaces.
                    const int depth = summary ? 0 : thread.Depths[static_cast<size_t>(place.Entry)];
                    return QString(depth * 3, QLatin1Char(' ')) + ToQ(row.Subject);
                }
                case mcFrom:
                    // For a message from Sent Items the sender is the user, so the recipients are
                    // shown instead.
                    return ToQ(shown.FromSent ? row.SendTo : row.FromName);
                case mcAttach:
                    return row.HasAttachments ? QString(QChar(0x2022)) : QString();
                case mcDateTime:
                    return DateTimeText(row.Date);
                case mcAccount:
                    return ToQ(row.Account);
            }
            return {};
        case Qt::DecorationRole:
            if (index.column() != mcSubject) return {};
            return SmallPicture(TMessageListModel::PictureOf(row));
        case Qt::ForegroundRole:
            if (!shown.FromSent) return {};
            return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
        case mrUnread:
            // A Sent message never counts as unread, whatever its IsRead flag.
            return !shown.FromSent && !row.IsRead;
        case mrDateValue:
            return row.Date;
        default:
            return {};
    }
}

QVariant TConversationModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case mcSubject:
            return QStringLiteral("Subject");
        case mcFrom:
            return QStringLiteral("From");
        case mcDateTime:
            return QStringLiteral("Date&Time");
        case mcAccount:
            return QStringLiteral("Account");
        // mcAttach and any unknown section get an empty caption.
        default:
            return QString();
    }
}

void TConversationModel::Load(TQDB& shown, TQDB* sent) {
    Reset([&] { list_.Load(shown, sent); });
}

void TConversationModel::Clear() {
    Reset([&] { list_.Clear(); });
}

void TConversationModel::Add(const std::string& key, const cPR3Message& rec, bool fromSent) {
    Reset([&] { list_.Add(key, rec, fromSent); });
}

void TConversationModel::Remove(const std::vector<std::string>& keys) {
    Reset([&] { list_.Remove(keys); });
}

void TConversationModel::SetRead(const std::string& key, bool read) {
    list_.SetRead(key, read);
    // A read flag changes no structure, so instead of a reset both rows that may show it are
    // signalled: the thread row, whose unread count changes, and the message's own row.
    const std::optional<cConversationPlace> place = list_.PlaceOf(key);
    if (!place) return;
    const QModelIndex thread = index(place->Thread, 0);
    emit dataChanged(thread, thread.siblingAtColumn(mcColumnCount - 1));
    // For a one-message thread IndexOf returns the thread row, so the same row is signalled twice.
    const QModelIndex row = IndexOf(*place);
    emit dataChanged(row, row.siblingAtColumn(mcColumnCount - 1));
}
