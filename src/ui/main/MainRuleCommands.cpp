/*
 * Rule commands of the main window. The two create commands fetch the focused message's header
 * data and pass it with the rule place to a create function; the two manage commands open the rule
 * lists directly. A command without a focused, fetchable message does nothing.
 */
#include "ui/main/MainRuleCommands.h"

#include <QAbstractItemView>

#include "store/cPR3Message.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/TfrmMain.h"
#include "ui/rules/RuleDialogs.h"

namespace {

// The focused message's header data; false when no message has the focus.
bool FocusedHeaders(TfrmMain& window, cPR3Message& rec) {
    const auto* list = window.findChild<QAbstractItemView*>(QStringLiteral("lstMsgs"));
    const TQDBRef engine = window.Data().CurrentMailbox();
    // Missing list, no focused row or no open mailbox: no rule is made.
    if (!list || !list->currentIndex().isValid() || !engine) return false;
    const std::string& key = window.MessageModel().Row(list->currentIndex().row()).Key;
    // The fetch's result is returned as it is, so a failed read also creates nothing.
    return window.Data().FetchMessage(*engine, key, -1, false, rec);
}

// Shared by both create commands; `create` is called with the rule place, the window as parent and
// the fetched message.
template <class Create>
void RuleFromFocused(TfrmMain& window, Create create) {
    cPR3Message rec;
    // The rule place is asked for at call time, so it reflects the current mailboxes.
    if (FocusedHeaders(window, rec)) create(window.RulePlace(), &window, rec);
}

}  // namespace

std::vector<TActionRow> RuleCommandRows(TfrmMain& w) {
    using K = QKeySequence;
    return {
        {"mnuCreateIncomingRule", "&Create an incoming rule", K(Qt::CTRL | Qt::Key_K),
         [&w] { RuleFromFocused(w, CreateIncomingRuleFromMessage); }, TfrmMain::kOnMessage},
        {"mnuCreateOutgoingRule", "Create an outgoing rule", K(),
         [&w] { RuleFromFocused(w, CreateOutgoingRuleFromMessage); }, TfrmMain::kOnMessage},
        {"mnuManageIncomingRules", "Manage &incoming rules", K(),
         [&w] { ShowIncomingRules(w.RulePlace(), &w); }},
        {"mnuManageOutgoingRules", "Manage &outgoing rules", K(),
         [&w] { ShowOutgoingRules(w.RulePlace(), &w); }},
    };
}
