/*
 * Turns a table of rows into QActions and places them by name. The constructor makes one action
 * per row and keeps actions_ index-aligned with rows_, and Action finds a name through that
 * alignment. Fill adds named actions, separators and nested submenus to a widget, and Update
 * enables and shows every action from one bit set. AttachDropDown combines Fill and Action to give
 * a toolbar button its drop-down menu.
 */
#include "ui/widgets/ActionTable.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <stdexcept>
#include <string>

TActionTable::TActionTable(QWidget& owner, std::vector<TActionRow> rows,
                           std::function<void(const std::function<void()>&)> run)
    : rows_(std::move(rows)) {
    for (const TActionRow& row : rows_) {
        // The owner widget owns each action, so the actions live as long as the window, not the
        // table.
        auto* action = new QAction(row.icon, QString::fromUtf8(row.caption), &owner);
        action->setObjectName(QString::fromLatin1(row.name));
        if (!row.shortcut.isEmpty()) action->setShortcut(row.shortcut);
        action->setCheckable(row.checkable);
        if (row.handler) {
            // A row without a handler gets an action that does nothing when triggered. The context
            // &owner ends the connection together with the window.
            QObject::connect(action, &QAction::triggered, &owner,
                             [run, handler = row.handler] { run(handler); });
        }
        // The window's own pointer is set only once the action is fully set up.
        if (row.slot) *row.slot = action;
        actions_.push_back(action);
    }
}

QAction* TActionTable::Action(std::string_view name) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        // This is a linear search by name; with two rows of one name, the first wins.
        if (name == rows_[i].name) return actions_[i];
    }
    throw std::logic_error("No action named " + std::string(name));
}

void TActionTable::Fill(QWidget& target, const std::vector<std::string_view>& items,
                        const std::vector<TMenuLayout>& submenus) const {
    auto* menu = qobject_cast<QMenu*>(&target);
    for (std::string_view item : items) {
        // A "-" becomes a separator action owned by the target.
        if (item == "-") {
            auto* separator = new QAction(&target);
            separator->setSeparator(true);
            target.addAction(separator);
        } else if (item.starts_with('>') && menu) {
            for (const TMenuLayout& sub : submenus) {
                // Each layout with that title adds a submenu, and a title matching none adds
                // nothing. The whole submenus list is passed down, so submenus can nest.
                if (item.substr(1) != sub.title) continue;
                Fill(*menu->addMenu(QString::fromUtf8(sub.title)), sub.items, submenus);
            }
        } else {
            target.addAction(Action(item));
        }
    }
}

void TActionTable::Update(TActionState state) {
    state_ = state;
    for (size_t i = 0; i < rows_.size(); ++i) {
        // For example, state 0b101 with enabledWhen 0b100 gives 0b100, which is enabled. With
        // enabledWhen 0b110 it still gives 0b100, which is disabled. An enabledWhen of 0 is always
        // met.
        actions_[i]->setEnabled((state & rows_[i].enabledWhen) == rows_[i].enabledWhen);
        actions_[i]->setVisible((state & rows_[i].visibleWhen) == rows_[i].visibleWhen);
    }
}

QMenu* AttachDropDown(QToolBar& toolbar, const TActionTable& table, std::string_view button,
                      const std::vector<std::string_view>& items, const char* objectName) {
    auto* menu = new QMenu(&toolbar);
    menu->setObjectName(QString::fromLatin1(objectName));
    table.Fill(*menu, items);
    const auto& rows = table.Rows();
    // This check comes first so that an unknown button name yields a menu without a button, rather
    // than the exception from Action.
    const bool known = std::any_of(rows.begin(), rows.end(), [button](const TActionRow& row) {
        return std::string_view(row.name) == button;
    });
    // The button gets the menu, not the action: an action with a menu would turn into a
    // submenu wherever a menu lists it.
    auto* tool =
        known ? qobject_cast<QToolButton*>(toolbar.widgetForAction(table.Action(button))) : nullptr;
    if (tool) {
        tool->setMenu(menu);
        tool->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return menu;
}
