/*
 * Supplies the address book's list pictures, each built by CommandPicture from a theme name and a
 * standard style icon. It also fills a group list from ContactGroups().
 */
#include "ui/personal/ContactPictures.h"

#include <QListWidget>

#include "personal/cContactGroups.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

QIcon MainGroupPicture() { return CommandPicture("x-office-address-book", QStyle::SP_DirHomeIcon); }

QIcon GroupPicture() { return CommandPicture("folder", QStyle::SP_DirIcon); }

QIcon ContactPicture() { return CommandPicture("avatar-default", QStyle::SP_FileIcon); }

void FillGroupList(QListWidget& list) {
    list.clear();
    const std::vector<std::string>& names = ContactGroups().Names();
    for (size_t i = 0; i < names.size(); ++i) {
        // Giving &list to the item's constructor adds it to the list, which then owns it; only
        // index 0 gets the main group's picture.
        new QListWidgetItem(i == 0 ? MainGroupPicture() : GroupPicture(), ToQ(names[i]), &list);
    }
}
