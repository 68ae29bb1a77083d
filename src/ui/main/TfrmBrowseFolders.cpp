/*
 * Lets the user pick a destination mailbox from the folder tree, which the caller owns and shows
 * in a QTreeView. OK is enabled only while the current node is a mailbox whose path differs from
 * `excluded_`; UpdateOk re-checks this on every change of the current index. BrowseForMailbox runs
 * the dialog modally and returns the chosen path, or nothing when it is cancelled.
 */
#include "ui/main/TfrmBrowseFolders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "store/FolderNode.h"
#include "ui/main/FolderTreeModel.h"

TfrmBrowseFolders::TfrmBrowseFolders(TFolderTreeModel& model, std::string excludedPath,
                                     QWidget* parent)
    : QDialog(parent), excluded_(std::move(excludedPath)) {
    setObjectName(QStringLiteral("frmBrowseFolders"));
    setWindowTitle(QStringLiteral("Browse for folder"));
    auto* label = new QLabel(QStringLiteral("Please select the destination folder:"), this);
    lstFolders = new QTreeView(this);
    lstFolders->setObjectName(QStringLiteral("lstFolders"));
    lstFolders->setHeaderHidden(true);
    lstFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model is not owned and must outlive the dialog.
    lstFolders->setModel(&model);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // Kept off until UpdateOk finds a valid choice.
    btnOK->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lstFolders);
    layout->addLayout(buttons);
    setFixedSize(320, 360);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model exists only after setModel, so this connection must follow it.
    connect(lstFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmBrowseFolders::UpdateOk);
    const QModelIndex first = model.index(0, 0);
    lstFolders->expand(first);
    lstFolders->setCurrentIndex(first);
    // Called directly as well, in case setting the current index emits no change.
    UpdateOk();
}

std::string TfrmBrowseFolders::ChosenPath() const {
    const TFolderNode* node = TFolderTreeModel::NodeOf(lstFolders->currentIndex());
    // No current node gives an empty path.
    return node ? node->Info.Path : std::string();
}

void TfrmBrowseFolders::UpdateOk() {
    const TFolderNode* node = TFolderTreeModel::NodeOf(lstFolders->currentIndex());
    // Folders and other non-mailbox nodes never enable OK, and neither does the excluded mailbox.
    btnOK->setEnabled(node && node->Info.Kind == nkMailbox && node->Info.Path != excluded_);
}

std::optional<std::string> BrowseForMailbox(TFolderTreeModel& model,
                                            const std::string& excludedPath, QWidget* parent) {
    TfrmBrowseFolders dialog(model, excludedPath, parent);
    // Cancel or closing the window gives no path at all, not an empty one.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.ChosenPath();
}
