// What the mail store needs from the main window: the message list, the reading pane and
// the folder tree view. The main window implements it; every method has a do-nothing
// default so tests and the command-line companion override only what they watch.
#pragma once

#include <string>

#include "app/Desktop.h"

struct cPR3Message;
class TFolderNode;

class IStoreView {
  public:
    virtual ~IStoreView() = default;

    // --- message list and reading pane (the current mailbox only) ---

    // A message was stored in the current mailbox: add its row; when it is now the only
    // row, select and show it.
    virtual void MessageAdded(const std::string& /*key*/, const cPR3Message& /*rec*/) {}
    // The current mailbox changed beyond single rows: read its list again.
    virtual void ReloadMessageList() {}
    // The current mailbox was emptied: clear the list and the reading pane.
    virtual void ClearMessageView() {}

    // --- folder tree ---

    // A node's text, path or unread counter changed (bold while the counter is above 0).
    virtual void NodeChanged(TFolderNode& /*node*/) {}
    // Every parent of the node was expanded so that it shows.
    virtual void NodeMadeVisible(TFolderNode& /*node*/) {}
    // Nodes are about to be added, removed or moved, and have been: a view over the tree
    // resets itself between the two calls. The calls always come in pairs.
    virtual void TreeAboutToChange() {}
    virtual void TreeChanged() {}
    // The root was selected and focused because the focused node went away; the view
    // shows no mailbox now.
    virtual void FocusRoot() {}
    // The focused node's mailbox or folder got a new path: open it again.
    virtual void OpenFocusedNode() {}

    // --- the one question with a check box ---

    // The empty-trash question ("Empty trash"); `dontAskAgain` receives the check box.
    // The default answers No, the cautious answer.
    virtual PromptAnswer AskEmptyTrash(bool& /*dontAskAgain*/) { return PromptAnswer::No; }
};
