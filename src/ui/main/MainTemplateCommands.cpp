#include "ui/main/MainTemplateCommands.h"

#include <QAction>
#include <QMenu>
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

void AttachTemplateDropDown(QWidget& window, const TActionTable& table) {
    auto* menu = new QMenu(&window);
    menu->setObjectName(QStringLiteral("NewMessageDropDown"));
    menu->addAction(table.Action("mnuNewFromTemplate"));
    const auto& rows = table.Rows();
    const bool haveNewMessage = std::any_of(rows.begin(), rows.end(), [](const TActionRow& row) {
        return std::string_view(row.name) == "mnuNewMessage";
    });
    if (haveNewMessage) table.Action("mnuNewMessage")->setMenu(menu);
}
