/*
 * Supplies the account command row for the main window's action table; choosing it opens account
 * management over that window.
 */
#include "ui/main/MainAccountCommands.h"

#include "ui/personal/AccountDialogs.h"
#include "ui/widgets/UiPictures.h"

std::vector<TActionRow> AccountCommandRows(QWidget& window) {
    QWidget* parent = &window;
    return {
        {"mnuManageAccounts", "Manage accounts", QKeySequence(Qt::CTRL | Qt::Key_L),
         [parent] { ManageAccounts(parent); }, 0, 0,
         CommandPicture("system-users", QStyle::SP_DirHomeIcon)},
    };
}
