// The mailbox browser: picks a destination mailbox from the folder tree.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

class QTreeView;
class QPushButton;
class TFolderTreeModel;

class TfrmBrowseFolders : public QDialog {
    Q_OBJECT
  public:
    // `model` (not owned) is the main window's folder tree; `excludedPath` cannot be chosen.
    TfrmBrowseFolders(TFolderTreeModel& model, std::string excludedPath, QWidget* parent = nullptr);
    // The focused node's mailbox path.
    std::string ChosenPath() const;

    QTreeView* lstFolders;
    QPushButton* btnOK;

  private:
    void UpdateOk();
    std::string excluded_;
};

// Shows the browser modally; the chosen mailbox path, or none when cancelled.
std::optional<std::string> BrowseForMailbox(TFolderTreeModel& model,
                                            const std::string& excludedPath, QWidget* parent);
