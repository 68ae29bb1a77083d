// The pictures of the address book's lists, and the group lists filled from ContactGroups().
#pragma once

#include <QIcon>

class QListWidget;

QIcon MainGroupPicture();
QIcon GroupPicture();
QIcon ContactPicture();

// Fills `list` with the names of ContactGroups() in order: the first line with the main
// group's picture, the others with the group picture.
void FillGroupList(QListWidget& list);
