/*
 * Supplies the main window's three template and signature commands as action rows, each opening a
 * modal window over the given parent, and hangs "New message from template..." under the toolbar's
 * new message button.
 */
#include "ui/main/MainTemplateCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <string_view>

#include "ui/personal/TfrmSignatures.h"
#include "ui/personal/TfrmTemplates.h"

std::vector<TActionRow> TemplateCommandRows(QWidget& window, ICompositionOpener& opener) {
    QWidget* w = &window;
    // `opener` is captured by reference, so it must outlive the returned rows' actions.
    return {
        {"mnuNewFromTemplate", "New message from template...", QKeySequence(),
         [w, &opener] { NewMessageFromTemplate(opener, w); }},
        {"mnuMessageTemplates", "Message Templates", QKeySequence(),
         [w] { TfrmTemplates(nullptr, w).exec(); }},
        {"mnuManageSignatures", "Manage signatures", QKeySequence(),
         [w] { TfrmSignatures(nullptr, w).exec(); }},
    };
}

void AttachTemplateDropDown(QToolBar& toolbar, const TActionTable& table) {
    AttachDropDown(toolbar, table, "mnuNewMessage", {"mnuNewFromTemplate"}, "NewMessageDropDown");
}
