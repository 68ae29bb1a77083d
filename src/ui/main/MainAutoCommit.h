// Makes what the user changes in the main window durable soon, not only at exit: the
// mailboxes with uncommitted changes (read marks, moved and deleted messages) and the
// message list's column layout (sort column and order, widths, order of the columns).
#pragma once

#include <QObject>
#include <functional>

class QHeaderView;
class QTimer;
class TDataMain;

// Commits a short while after the last change (each change restarts the delay, so a run
// of changes costs one commit), and at once when the keyboard focus moves or the program
// stops being the active one. A mailbox busy with a long operation is committed at the
// next chance. The data module must outlive this object's use of it (the main window
// owns both; nothing is committed while the window is being destroyed).
class TMainAutoCommit : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDelayMs = 2000;

    // `saveColumns` writes the message list's column layout to the options file.
    TMainAutoCommit(TDataMain& data, QHeaderView& header, std::function<void()> saveColumns,
                    QObject* parent);
    // Something is waiting for the delay to end.
    bool Pending() const;
    // Commits what is waiting now.
    void CommitNow();

  private:
    void Changed();

    TDataMain& data_;
    QTimer* timer_;
    std::function<void()> saveColumns_;
    bool columnsChanged_ = false;
};
