// The find window: searches the subject, sender or body of the messages of one mailbox or
// of every mailbox below a folder, and lists what it finds while the search goes on (the
// search itself is TMessageFinder, on a thread of its own). "&Stop" ends a search; a
// double click on a result shows that message in the main window. Not modal; it deletes
// itself when closed.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "find/MessageFinder.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TFolderNode;

class TfrmFindMessage : public QDialog {
    Q_OBJECT
  public:
    // Shows the message `key` of the mailbox file `path`.
    using TOpenMessage = std::function<void(const std::string& path, const std::string& key)>;

    // `root` is the main window's folder tree; the window keeps a copy of it as it is now.
    TfrmFindMessage(const TFolderNode& root, TOpenMessage openMessage, QWidget* parent = nullptr);
    ~TfrmFindMessage() override;

    // "&Begin search": starts a search with the criteria shown, from the node selected.
    void BeginSearch();
    // Takes what the search has found so far into the results (the timer calls it).
    void TakeResults();
    bool Searching() const;

    QLineEdit* edtCriteria;
    QCheckBox* chkCaseSensitive;
    QCheckBox* chkSearchSubject;
    QCheckBox* chkSearchAuthor;
    QCheckBox* chkSearchBody;
    QTreeWidget* lstFolders;
    QPushButton* btnBeginSearch;
    QPushButton* btnStop;
    QPushButton* btnClose;
    QTreeWidget* ResultsList;

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc closes the window as its Close button does, saving where it stood.
    void reject() override { close(); }

  private:
    QWidget* BuildCriteria();
    QWidget* BuildResults();
    void CopyTree(const TFolderNode& node, QTreeWidgetItem* parent);
    TFindCriteria Criteria() const;
    void UpdateBeginSearch();
    void AddResult(const TFoundMessage& found);
    void SearchEnded(bool stopped);
    void ReadPlacement();
    void SavePlacement() const;

    TOpenMessage openMessage_;
    std::vector<TFindMailbox> mailboxes_;  // every mailbox of the copied tree, in tree order
    TMessageFinder finder_;
    QTimer* poll_;
};
