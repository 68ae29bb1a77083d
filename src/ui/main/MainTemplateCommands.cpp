#include "ui/main/MainTemplateCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <string_view>

#include "ui/personal/TfrmSignatures.h"
#include "ui/personal/TfrmTemplates.h"

std::vector<TActionRow> TemplateCommandRows(QWidget& window) {
    QWidget* w = &window;
    return {
        {"mnuNewFromTemplate", "New message from template...", QKeySequence(),
         [w] { NewMessageFromTemplate(w); }},
        {"mnuMessageTemplates", "Message Templates", QKeySequence(),
         [w] { TfrmTemplates(nullptr, w).exec(); }},
        {"mnuManageSignatures", "Manage signatures", QKeySequence(),
         [w] { TfrmSignatures(nullptr, w).exec(); }},
    };
}

void AttachTemplateDropDown(QToolBar& toolbar, const TActionTable& table) {
    auto* menu = new QMenu(&toolbar);
    menu->setObjectName(QStringLiteral("NewMessageDropDown"));
    menu->addAction(table.Action("mnuNewFromTemplate"));
    const auto& rows = table.Rows();
    const bool haveNewMessage = std::any_of(rows.begin(), rows.end(), [](const TActionRow& row) {
        return std::string_view(row.name) == "mnuNewMessage";
    });
    if (!haveNewMessage) return;
    // The button gets the menu, not the action: an action with a menu would turn into a
    // submenu wherever a menu lists it.
    auto* button =
        qobject_cast<QToolButton*>(toolbar.widgetForAction(table.Action("mnuNewMessage")));
    if (!button) return;
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
}
