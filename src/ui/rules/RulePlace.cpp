#include "ui/rules/RulePlace.h"

#include <QApplication>

#include "app/Locations.h"
#include "ui/main/TfrmMain.h"

namespace {

TfrmMain* MainWindowOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* main = qobject_cast<TfrmMain*>(w)) return main;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<TfrmMain*>(w)) return main;
    }
    return nullptr;
}

}  // namespace

TRulePlace RulePlaceOf(QWidget* widget) {
    TRulePlace place;
    if (TfrmMain* main = MainWindowOf(widget)) {
        place.folders = RuleFoldersOf(main->Tree());
        place.tree = &main->FolderModel();
    } else {
        place.folders.MailDir = Locations().MailDir;
    }
    return place;
}
