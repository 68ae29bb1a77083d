// The find window: searches the subject, sender or body of the messages of one mailbox or
// of every mailbox below a folder, and lists what it finds while the search goes on (the
// search itself is TMessageFinder, on a thread of its own). "&Stop" ends a search; a
// double click on a result shows that message in the main window. Not modal; it deletes
// itself when closed.
//
// Its copy of the folder tree follows the main window's tree: it is taken again when the
// window comes to the front and when a search begins, so a mailbox made meanwhile is
// searched. The password of a protected mailbox is asked when the search reaches it;
// one the user gives no password for is left out and named under the results.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "find/MessageFinder.h"

class IPrompter;
class QCheckBox;
class QLabel;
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

    // The root of the main window's folder tree as it is now (the tree may be built anew).
    using TFolderRoot = std::function<const TFolderNode*()>;

    // `prompter` (not owned) asks for mailbox passwords.
    TfrmFindMessage(TFolderRoot root, IPrompter& prompter, TOpenMessage openMessage,
                    QWidget* parent = nullptr);
    ~TfrmFindMessage() override;

    // The search index searches ask first (null: none). Set while no search runs.
    void SetIndex(std::shared_ptr<IFindIndex> index) { finder_.SetIndex(std::move(index)); }
    // Copies the folder tree again, keeping the node selected and the nodes open.
    void RefreshFolders();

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
    QLabel* lblNotSearched;  // the mailboxes left out of the last search

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc closes the window as its Close button does, saving where it stood.
    void reject() override { close(); }
    bool event(QEvent* event) override;

  private:
    QWidget* BuildCriteria();
    QWidget* BuildResults();
    void CopyTree(const TFolderNode& node, QTreeWidgetItem* parent);
    void AskPassword(size_t mailbox);
    void AddNotes(const std::vector<std::string>& notes);
    TFindCriteria Criteria() const;
    void UpdateBeginSearch();
    void AddResult(const TFoundMessage& found);
    void SearchEnded(bool stopped);
    void ReadPlacement();
    void SavePlacement() const;

    TFolderRoot root_;
    IPrompter& prompter_;
    TOpenMessage openMessage_;
    std::vector<TFindMailbox> mailboxes_;  // every mailbox of the copied tree, in tree order
    TMessageFinder finder_;
    QTimer* poll_;
};
