// The main window's part of the search index: the keeper that brings the index in step
// with the mailboxes on its own thread (every mailbox of the tree at start, each mailbox
// again after its commits), and a status bar panel that tells how far it got while it
// works. The window never waits for it.
#pragma once

#include <QObject>
#include <memory>

class IFindIndex;
class QLabel;
class QStatusBar;
class QTimer;
class TDataMain;
class TFolderTree;
class TIndexFollower;
class TIndexKeeper;

class TMainSearchIndex : public QObject {
    Q_OBJECT
  public:
    // Without a mail folder there is no index (Index() is null). `data` and `tree` outlive
    // this.
    TMainSearchIndex(TDataMain& data, TFolderTree& tree, QStatusBar& bar, QObject* parent);
    ~TMainSearchIndex() override;

    // For searches, shared so that a search still running when the window goes keeps it;
    // null when there is no index.
    std::shared_ptr<IFindIndex> Index() const;
    // Asks for every mailbox of the tree (at start, and after the tree changed).
    void RequestAll();

  private:
    void ShowProgress();

    TFolderTree& tree_;
    std::shared_ptr<TIndexKeeper> keeper_;
    std::unique_ptr<TIndexFollower> follower_;
    QLabel* panel_;
    QTimer* timer_;
};
