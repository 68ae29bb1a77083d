/*
 * The "Preview mail...." and "&Find message..." commands, and focusing a message the find window
 * reports. The find window is one per row table: a shared QPointer captured by the command keeps
 * it, and it goes null when the window is destroyed, so the next use builds a new one.
 * ShowFoundMessage selects the mailbox's node, then looks up the key in the message model.
 */
#include "ui/main/MainFindCommands.h"

#include <QPointer>
#include <QTreeView>

#include "store/FolderTree.h"
#include "ui/find/TfrmFindMessage.h"
#include "ui/main/MainSearchIndex.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/TfrmMain.h"
#include "ui/runs/MailRuns.h"
#include "ui/runs/TfrmPreviewMail.h"

namespace {

void FindMessageCommand(TfrmMain& main, QPointer<TfrmFindMessage>& window) {
    // Built on first use or after the window was destroyed; the folder root is asked for through a
    // lambda, so later changes to the tree are seen.
    if (!window) {
        window = new TfrmFindMessage([&main]() -> const TFolderNode* { return main.Tree().Root(); },
                                     main.Prompter(),
                                     [&main](const std::string& path, const std::string& key) {
                                         ShowFoundMessage(main, path, key);
                                     },
                                     &main);
        window->SetIndex(main.SearchIndex().Index());
    }
    // An open window is shown, raised and focused rather than built again.
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

bool ShowFoundMessage(TfrmMain& main, const std::string& path, const std::string& key) {
    TFolderNode* node = main.Tree().FindMailboxNode(path);
    if (!node) return false;
    main.SelectNode(node);
    const int row = main.MessageModel().RowOfKey(key);
    auto* list = main.findChild<QTreeView*>(QStringLiteral("lstMsgs"));
    // The mailbox stays selected even when the message or the list is not found.
    if (row < 0 || !list) return false;
    const QModelIndex index = main.MessageModel().index(row, 0);
    list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(index);
    main.raise();
    main.activateWindow();
    return true;
}

std::vector<TActionRow> FindPreviewCommandRows(TfrmMain& main) {
    // The one find window; the command focuses it while it is open.
    auto window = std::make_shared<QPointer<TfrmFindMessage>>();
    return {
        {"mnuPreviewMail", "Preview mail....", QKeySequence(Qt::CTRL | Qt::Key_V),
         [&main] {
             RunPreviewMail(
                 main.Prompter(), &main,
                 [&main](const std::string& account, const std::vector<std::string>& numbers) {
                     main.Runs().StartGetMail(account, false, true, numbers);
                 });
         }},
        {"mnuFindMessage", "&Find message...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
         [&main, window] { FindMessageCommand(main, *window); }},
    };
}
