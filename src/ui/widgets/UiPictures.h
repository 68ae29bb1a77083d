// The pictures of the main window by their numbers: folder-tree pictures 0..7 (root,
// Inbox, Unsent, Sent Items, Unfinished, Trash, mailbox, folder) and the small pictures of
// the lists, status bar and tray (12 attachment, 14 unread, 15 plain, 27 fetch status,
// 28 idle, 29 busy, 30 new mail, 31 errors, 32 online, 33 offline, 34 HTML). The desktop's
// icon theme is used when it has a matching icon; otherwise a drawn picture stands in.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QStyle>
#include <string>
#include <vector>

class QToolBar;

QIcon FolderPicture(int picture);
QIcon SmallPicture(int picture);
// A toolbar command's picture: the theme's icon, else the style's standard one.
QIcon CommandPicture(const char* themeName, QStyle::StandardPixmap standard);

// A bitmap of toolbar pictures side by side, cut into pictures of `size`; fuchsia
// (#FF00FF) is transparent. An empty name or a missing file gives nothing; a file that
// cannot be read is reported and gives nothing.
std::vector<QPixmap> LoadToolbarBitmap(const std::string& file, QSize size);
// Gives the toolbar's buttons, in toolbar order and skipping separators, the pictures of
// the bitmap `file` cut at the toolbar's icon size; buttons past the last picture keep
// their own.
void ApplyToolbarBitmap(QToolBar& toolbar, const std::string& file);
