// A window's commands as one table: each row names an action (its objectName), its
// caption, shortcut, picture, handler, and the conditions under which it is enabled and
// shown. Menus, toolbars and popups are filled from lists of these names, so a command
// is described once however many places offer it.
#pragma once

#include <QIcon>
#include <QKeySequence>
#include <functional>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

// Conditions an action depends on, as bits a window defines for itself. An action is
// enabled (shown) while the window's state holds every bit its row asks for; 0: always.
using TActionState = unsigned;

struct TActionRow {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    std::function<void()> handler;
    TActionState enabledWhen = 0;
    TActionState visibleWhen = 0;
    QIcon icon = QIcon();
    bool checkable = false;
    // Where the window keeps the action under its own name, when it does.
    QAction** slot = nullptr;
};

// One submenu of a menu list: "-" in a list is a separator, ">Title" the submenu of that
// title.
struct TMenuLayout {
    const char* title;
    std::vector<std::string_view> items;
};

class TActionTable {
  public:
    // Makes one action per row, owned by `owner`. A trigger runs the row's handler
    // through `run` (which reports what escapes it).
    TActionTable(QWidget& owner, std::vector<TActionRow> rows,
                 std::function<void(const std::function<void()>&)> run);

    const std::vector<TActionRow>& Rows() const { return rows_; }
    // The action of that name; throws std::logic_error for a name not in the table.
    QAction* Action(std::string_view name) const;

    // Adds the named actions to a menu, a menu bar's menu or a toolbar, in order; submenus
    // named with ">" come from `submenus` (a menu target only).
    void Fill(QWidget& target, const std::vector<std::string_view>& items,
              const std::vector<TMenuLayout>& submenus = {}) const;

    // Enables and shows each action as `state` allows.
    void Update(TActionState state);
    TActionState State() const { return state_; }

  private:
    std::vector<TActionRow> rows_;
    std::vector<QAction*> actions_;
    TActionState state_ = 0;
};

// Gives the toolbar button of the action `button` a drop-down menu (named `objectName`) of the
// actions `items`; a click on the button still runs its own action. The menu is made even
// when the button is not on the toolbar (yet), and returned.
QMenu* AttachDropDown(QToolBar& toolbar, const TActionTable& table, std::string_view button,
                      const std::vector<std::string_view>& items, const char* objectName);
