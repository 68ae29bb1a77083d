/*
 * Defines the main window's composing commands and places them in its menu, toolbar and message
 * popup. Each command reads the focused message through TfrmMain::ReadFocusedMessage and stops
 * when there is none. The reply and forward commands then build a cCompositionRequest for the
 * window's composition opener, while edit commands load the message into a new composition window.
 * Redirect asks for an address, files the message in the "Unsent" mailbox and can send it at once.
 * Installing the commands also schedules a one-time notice of drafts recovered from an earlier
 * run.
 */
#include "ui/main/MainComposeCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include "app/Desktop.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "compose/ComposeText.h"
#include "compose/CompositionStore.h"
#include "compose/DraftKeeper.h"
#include "compose/cComposition.h"
#include "personal/cAccounts.h"
#include "store/FolderNode.h"
#include "store/FolderTree.h"
#include "ui/compose/CompositionWindows.h"
#include "ui/compose/TfrmNewMessage.h"
#include "ui/compose/TfrmRedirectEmail.h"
#include "ui/main/MainTemplateCommands.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/TfrmMain.h"
#include "ui/runs/MailRuns.h"
#include "ui/widgets/CompositionOpener.h"
#include "ui/widgets/UiPictures.h"

namespace {

using K = QKeySequence;

// Every request goes through the main window's single opener.
void OpenWith(TfrmMain& main, const cCompositionRequest& request) {
    main.Opener().OpenComposition(request);
}

// Reply, Reply quoted and Forward: the focused message in full is the source.
void Answer(TfrmMain& main, CompositionKind kind, bool forceQuote) {
    cPR3Message source;
    // Nothing focused, or the message could not be read: the command does nothing.
    if (!main.ReadFocusedMessage(true, source)) return;
    cCompositionRequest request;
    request.Kind = kind;
    request.ForceQuote = forceQuote;
    request.Source = std::move(source);
    OpenWith(main, std::move(request));
}

void ReplyAll(TfrmMain& main) {
    cPR3Message source;
    if (!main.ReadFocusedMessage(true, source)) return;
    cCompositionRequest request;
    request.Kind = CompositionKind::Reply;
    // The recipients are built from the source message and the user's own account addresses, which
    // the accounts and options files are read for.
    request.To = ReplyAllRecipients(
        source, OwnAddresses(cAccounts(Locations().AccountsFile, Locations().OptionsFile)));
    request.Source = std::move(source);
    OpenWith(main, std::move(request));
}

// Edit as new (`inPlace` false) or Continue Editing (true: saves rewrite the item).
void EditMessage(TfrmMain& main, bool inPlace) {
    cPR3Message rec;
    std::string key;
    // The key is needed only for in-place editing, so that saves rewrite this item.
    if (!main.ReadFocusedMessage(true, rec, &key)) return;
    TfrmNewMessage* window = main.Compositions().NewWindow();
    // The current mailbox file tells the composition where the message it edits is stored.
    window->LoadMessageIntoComposition(rec, main.Data().CurrentMailboxFile(), inPlace, key);
    window->show();
    // In-place editing puts the cursor in the text at once.
    if (inPlace) window->RichEdit->setFocus();
}

void RedirectMessage(TfrmMain& main) {
    cPR3Message source;
    if (!main.ReadFocusedMessage(true, source)) return;
    TfrmRedirectEmail dialog(&main);
    if (dialog.exec() != QDialog::Accepted) return;
    // Without an "Unsent" mailbox the mailbox file passed on is empty.
    const TFolderNode* unsentNode = main.Tree().SpecialNode(npUnsent);
    const std::string unsent =
        unsentNode ? main.Tree().GetNodeMailboxFile(*unsentNode) : std::string();
    // The address of the account the message arrived on is passed as the resent-from sender.
    const std::string resentFrom = AccountAddress(
        cAccounts(Locations().AccountsFile, Locations().OptionsFile), source.Account);
    std::string key;
    // Files the redirected copy in "Unsent" and returns its key in `key`; on failure nothing is
    // sent.
    if (!FileRedirectedMessage(main.Data(), unsent, source, dialog.Address(),
                               ReadOption(opt::FullRedirect), resentFrom, key)) {
        return;
    }
    // Otherwise the copy simply waits in "Unsent" to be sent later.
    if (dialog.Chosen() == TfrmRedirectEmail::Choice::SendNow) {
        main.Runs().SendStored(unsent, key);
    }
}

bool InUnfinished(TfrmMain& main) {
    const TFolderNode* node = main.SelectedNode();
    // No node selected counts as not in "Unfinished".
    return node && node->ImageIndex == npUnfinished;
}

// Inserts the named actions of the main window's table before `before` (null: at the end).
void InsertBefore(QWidget& target, const TfrmMain& main, QAction* before,
                  std::initializer_list<const char*> names) {
    for (const char* name : names) {
        // A "-" entry, or a name the table does not know, becomes a separator owned by the target
        // widget.
        QAction* action = *name == '-' ? nullptr : main.Actions().Action(name);
        if (!action) {
            auto* separator = new QAction(&target);
            separator->setSeparator(true);
            action = separator;
        }
        target.insertAction(before, action);
    }
}

// The commands' places in the main window's menu bar, toolbar and message popup.
void PlaceCommands(TfrmMain& main) {
    const TActionTable& table = main.Actions();
    for (QMenu* menu :
         main.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only the direct menu titled "&Message" gets the commands, placed before "Copy
        // selection".
        if (menu->title() != QStringLiteral("&Message")) continue;
        InsertBefore(*menu, main, table.Action("mnuCopySelection"),
                     {"mnuNewMessage", "-", "mnuReply", "mnuReplyQuoted", "mnuReplyAll",
                      "mnuForward", "mnuRedirect", "mnuEditAsNew"});
    }
    if (auto* toolbar = main.findChild<QToolBar*>(QStringLiteral("MainToolbar"))) {
        InsertBefore(*toolbar, main, table.Action("mnuDelete"),
                     {"mnuNewMessage", "mnuReply", "mnuForward"});
        // The template drop-down and a Reply drop-down offering the quoted and reply-all variants
        // are added next to the toolbar buttons.
        AttachTemplateDropDown(*toolbar, table);
        AttachDropDown(*toolbar, table, "mnuReply", {"mnuReplyQuoted", "mnuReplyAll"},
                       "ReplyDropDown");
    }
    if (auto* popup = main.findChild<QMenu*>(QStringLiteral("MessagePopup"))) {
        const QList<QAction*> items = popup->actions();
        // The position of "Send now" is taken before anything is inserted, so it refers to the
        // popup as it was. Example: if "Send now" is third of five items, the commands go before
        // the fourth; if it is last, they go at the end.
        const qsizetype sendNow = items.indexOf(table.Action("popSendNow"));
        InsertBefore(*popup, main, table.Action("popSendNow"), {"popContinueEditing"});
        InsertBefore(*popup, main, sendNow + 1 < items.size() ? items[sendNow + 1] : nullptr,
                     {"mnuReply", "mnuForward", "mnuEditAsNew", "mnuRedirect"});
        // "Continue Editing" is offered only while "Unfinished" is selected.
        QAction* action = table.Action("popContinueEditing");
        // The visibility is decided each time the popup opens, because the selected mailbox can
        // change between openings.
        QObject::connect(popup, &QMenu::aboutToShow, &main,
                         [m = &main, action] { action->setVisible(InUnfinished(*m)); });
    }
}

}  // namespace

std::vector<TActionRow> ComposeCommandRows(TfrmMain& main) {
    TfrmMain* m = &main;
    // Every command but "New message" needs a focused message and is enabled only in that state.
    const TActionState msg = TfrmMain::kOnMessage;
    return {
        {"mnuNewMessage", "&New message", K(Qt::CTRL | Qt::Key_N),
         [m] { OpenWith(*m, cCompositionRequest{}); }, 0, 0,
         CommandPicture("mail-message-new", QStyle::SP_FileIcon)},
        {"mnuReply", "&Reply", K(Qt::CTRL | Qt::Key_R),
         [m] { Answer(*m, CompositionKind::Reply, false); }, msg, 0,
         CommandPicture("mail-reply-sender", QStyle::SP_ArrowBack)},
        {"mnuReplyQuoted", "Reply &quoted", K(Qt::CTRL | Qt::Key_Q),
         [m] { Answer(*m, CompositionKind::Reply, true); }, msg},
        {"mnuReplyAll", "Reply &all", K(), [m] { ReplyAll(*m); }, msg, 0,
         CommandPicture("mail-reply-all", QStyle::SP_ArrowBack)},
        {"mnuForward", "&Forward", K(Qt::CTRL | Qt::Key_F),
         [m] { Answer(*m, CompositionKind::Forward, false); }, msg, 0,
         CommandPicture("mail-forward", QStyle::SP_ArrowForward)},
        {"mnuRedirect", "Redirect to...", K(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
         [m] { RedirectMessage(*m); }, msg},
        {"mnuEditAsNew", "&Edit message as new", K(Qt::CTRL | Qt::Key_S),
         [m] { EditMessage(*m, false); }, msg},
        {"popContinueEditing", "Continue Editing", K(), [m] { EditMessage(*m, true); }, msg},
    };
}

void InstallCompositionCommands(TfrmMain& main) {
    PlaceCommands(main);
    // Compositions of an earlier run that ended while they were open were auto-saved:
    // said once the program runs.
    QTimer::singleShot(0, &main, [m = &main] {
        const std::string text = RecoveredDraftsText(TakeRecoveredDrafts(DraftMarksFile()));
        // An empty text means nothing was recovered, and no prompt is shown.
        if (!text.empty()) {
            m->Prompter().Ask("Recovered messages", text, PromptButtons::Ok,
                              PromptIcon::Information);
        }
    });
}

bool ContinueEditingInPlace(TfrmMain& main) {
    const TFolderNode* node = main.SelectedNode();
    // Unlike the popup entry, the double-click also continues editing in "Unsent".
    if (!node || (node->ImageIndex != npUnfinished && node->ImageIndex != npUnsent)) return false;
    EditMessage(main, true);
    return true;
}

// No focused row gives false without reading anything. The key is taken from the model row before
// the message itself is fetched.
bool TfrmMain::ReadFocusedMessage(bool full, cPR3Message& rec, std::string* key) {
    const int row = FocusedRow();
    if (row < 0) return false;
    if (key) *key = messageModel_->Row(row).Key;
    return FetchFocused(full, rec);
}
