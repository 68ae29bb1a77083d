// The message list as conversations: one row per thread, its messages below it. A thread
// of one message is that message's row alone; a longer one shows its first message's
// subject with the count of its messages and of the unread ones, and lists every message,
// indented by its depth, when expanded. Rows from "Sent Items" are the user's own answers.
#pragma once

#include <QAbstractItemModel>

#include "store/ConversationList.h"
#include "ui/main/MessageListModel.h"

// Roles beyond the message list's own.
enum TConversationRole : int {
    crFromSent = mrDateValue + 1,  // bool: the row is a message of "Sent Items" (read-only)
    crThread,                      // int: the thread the row belongs to
};

class TConversationModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit TConversationModel(std::vector<std::string> prefixes, QObject* parent = nullptr);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const TConversationList& List() const { return list_; }
    // Each change resets the model: threads regroup as a whole.
    void Load(TQDB& shown, TQDB* sent);
    void Clear();
    void Add(const std::string& key, const cPR3Message& rec, bool fromSent);
    void Remove(const std::vector<std::string>& keys);
    void SetRead(const std::string& key, bool read);

    // The row of a place (the thread's own row for a thread of one message).
    QModelIndex IndexOf(cConversationPlace place) const;
    // The place a row shows; a thread's own row stands for its first message.
    cConversationPlace PlaceOf(const QModelIndex& index) const;
    const cConversationRow* RowAt(const QModelIndex& index) const;

  private:
    template <typename Change>
    void Reset(Change change) {
        beginResetModel();
        change();
        endResetModel();
    }
    QVariant ThreadData(const cConversation& thread, int column, int role) const;

    TConversationList list_;
};
