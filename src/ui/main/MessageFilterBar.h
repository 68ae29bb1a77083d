// The filter bar above the message list: typing narrows the list to the messages of the
// shown mailbox whose subject, sender or body hold the text (TMessageFilter does the
// work on its own thread); Escape clears it, and the status bar says how many of how many
// messages are shown. Ctrl+Shift+K, or "/" in the list, puts the cursor in it.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "find/MessageFilter.h"

class QLabel;
class QLineEdit;
class QStatusBar;
class QTimer;
class TMessageListModel;

class TMessageFilterBar : public QWidget {
    Q_OBJECT
  public:
    // `model` and `bar` outlive this; `mailbox` gives the path of the shown mailbox (empty:
    // none).
    TMessageFilterBar(TMessageListModel& model, QStatusBar& bar,
                      std::function<std::string()> mailbox, QWidget* parent);
    ~TMessageFilterBar() override;

    // The search index narrowings ask first (null: none).
    void SetIndex(std::shared_ptr<IFindIndex> index) { filter_.SetIndex(std::move(index)); }
    // The list was loaded: a new mailbox ends the narrowing, the same one is narrowed
    // again (messages came or went).
    void ListLoaded(const std::string& path);
    // Puts the cursor in the text, all of it selected.
    void Focus();
    void Clear();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Restart();
    void Poll();
    void ShowCount();

    TMessageListModel& model_;
    std::function<std::string()> mailbox_;
    TMessageFilter filter_;
    std::string path_;  // the mailbox narrowed
    QLineEdit* edit_;
    QLabel* count_;
    QTimer* pause_;  // the typing pause before a narrowing starts
    QTimer* poll_;   // takes the narrowing's result as soon as it is there
};
