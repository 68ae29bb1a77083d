/*
 * Supplies the main window's pictures by number. Each number maps to a theme icon name, a colour
 * and a shape, and the first source that yields an icon wins: the desktop theme, then the style's
 * drive icon for the two network pictures, then a 16x16 drawing. Results are kept in a
 * process-wide cache, so each picture is built once. The toolbar functions cut a strip bitmap into
 * equal cells with fuchsia made transparent, and hand the cells to the toolbar's buttons in order.
 */
#include "ui/widgets/UiPictures.h"

#include <QApplication>
#include <QBitmap>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QToolBar>
#include <QToolButton>

#include "app/ErrorLog.h"
#include "app/Utils.h"

namespace {

// What stands in when the icon theme has no picture: a drawn shape, or the style's
// network picture (greyed for offline).
enum class Shape { Folder, Tray, Envelope, Clip, Online, Offline };

// One picture's recipe: the theme icon name tried first (empty means none), and the colour and
// shape of the drawing used when nothing else gives an icon.
struct PictureLook {
    const char* themeName;
    QColor colour;
    Shape shape;
};

// Folder-tree numbers and small-picture numbers are separate ranges. Any unlisted folder number
// draws as a plain folder, and any unlisted small number as a grey folder with no theme name.
// Small pictures 15 and 28 share one look, as do 14 and 30.
PictureLook LookOf(bool folderTree, int picture) {
    if (folderTree) {
        switch (picture) {
            case 0:
                return {"folder-mail", QColor(0x3a, 0x6e, 0xa5), Shape::Folder};
            case 1:
                return {"mail-folder-inbox", QColor(0x2e, 0x8b, 0x57), Shape::Tray};
            case 2:
                return {"mail-folder-outbox", QColor(0xd2, 0x69, 0x1e), Shape::Tray};
            case 3:
                return {"mail-folder-sent", QColor(0x46, 0x82, 0xb4), Shape::Tray};
            case 4:
                return {"document-edit", QColor(0x9a, 0x7d, 0x0a), Shape::Tray};
            case 5:
                return {"user-trash", QColor(0x70, 0x70, 0x70), Shape::Tray};
            case 6:
                // Not a theme's folder picture: a mailbox must never look like a folder.
                return {"", QColor(0x5b, 0x8d, 0xc9), Shape::Tray};
            default:
                return {"folder", QColor(0xe0, 0xb0, 0x40), Shape::Folder};
        }
    }
    switch (picture) {
        case 12:
            return {"mail-attachment", QColor(0x50, 0x50, 0x50), Shape::Clip};
        case 14:
            return {"mail-unread", QColor(0xe8, 0xc0, 0x30), Shape::Envelope};
        case 15:
            return {"mail-read", QColor(0xf0, 0xf0, 0xf0), Shape::Envelope};
        case 34:
            return {"text-html", QColor(0xa0, 0xc8, 0xf0), Shape::Envelope};
        case 27:
            return {"mail-receive", QColor(0x2e, 0x8b, 0x57), Shape::Envelope};
        case 28:
            return {"mail-read", QColor(0xf0, 0xf0, 0xf0), Shape::Envelope};
        case 29:
            return {"mail-send-receive", QColor(0x46, 0x82, 0xb4), Shape::Envelope};
        case 30:
            return {"mail-unread", QColor(0xe8, 0xc0, 0x30), Shape::Envelope};
        case 31:
            return {"dialog-error", QColor(0xc0, 0x30, 0x30), Shape::Envelope};
        case 32:
            return {"network-transmit-receive", QColor(0x2e, 0x8b, 0x57), Shape::Online};
        case 33:
            return {"network-offline", QColor(0xa0, 0xa0, 0xa0), Shape::Offline};
        default:
            return {"", QColor(0x80, 0x80, 0x80), Shape::Folder};
    }
}

QPixmap Drawn(const PictureLook& look) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(look.colour.darker(170));
    p.setBrush(look.colour);
    if (look.shape == Shape::Clip) {
        // A paper clip: two nested rounded loops open at the top.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.colour, 1.4));
        p.drawRoundedRect(QRectF(4.5, 1.5, 6, 13), 3, 3);
        p.drawLine(QPointF(7.5, 4), QPointF(7.5, 11.5));
    } else if (look.shape == Shape::Tray) {
        // A letter tray: an open box with a letter standing in it.
        p.setBrush(QColor(0xfa, 0xfa, 0xfa));
        p.drawRect(QRectF(4.5, 1.5, 7, 8));
        p.drawLine(QPointF(6, 4), QPointF(10, 4));
        p.drawLine(QPointF(6, 6), QPointF(10, 6));
        p.setBrush(look.colour);
        p.drawPolygon(QPolygonF(
            {QPointF(1.5, 7.5), QPointF(14.5, 7.5), QPointF(13, 14.5), QPointF(3, 14.5)}));
    } else if (look.shape == Shape::Envelope) {
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
        p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    } else {
        // Folder, Online and Offline all reach this branch: a folder body with a tab at its top
        // left.
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
        p.drawRect(QRectF(1.5, 2.5, 6, 2));
    }
    return pixmap;
}

QIcon Picture(bool folderTree, int picture) {
    static QHash<int, QIcon> cache;
    // Folder-tree numbers are offset by 1000 so they don't share keys with small pictures: folder
    // 5 is key 1005, and small picture 5 is key 5.
    const int cacheKey = (folderTree ? 1000 : 0) + picture;
    auto it = cache.constFind(cacheKey);
    if (it != cache.constEnd()) return *it;
    const PictureLook look = LookOf(folderTree, picture);
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(look.themeName));
    // Only the network pictures have this middle fallback. Offline uses the disabled, greyed
    // rendering of the same style icon.
    if (icon.isNull() && (look.shape == Shape::Online || look.shape == Shape::Offline)) {
        const QIcon net = QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon);
        icon = look.shape == Shape::Online ? net : QIcon(net.pixmap(16, 16, QIcon::Disabled));
    }
    // When neither the theme nor the style gave an icon, the drawing for this number is cached and
    // used.
    if (icon.isNull()) icon = QIcon(Drawn(look));
    cache.insert(cacheKey, icon);
    return icon;
}

}  // namespace

QIcon FolderPicture(int picture) { return Picture(true, picture); }
QIcon SmallPicture(int picture) { return Picture(false, picture); }

QIcon CommandPicture(const char* themeName, QStyle::StandardPixmap standard) {
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(themeName));
    return themed.isNull() ? QApplication::style()->standardIcon(standard) : themed;
}

std::vector<QPixmap> LoadToolbarBitmap(const std::string& file, QSize size) {
    std::vector<QPixmap> pictures;
    // An empty name, a missing file or an empty cell size returns an empty list without a report.
    // Only a file that exists but cannot be decoded is reported.
    if (file.empty() || !FileExists(file) || size.isEmpty()) return pictures;
    QImageReader reader(QString::fromStdString(file));
    const QImage image = reader.read();
    if (image.isNull()) {
        ReportError(QuoteFailure(reader.errorString().toStdString()) +
                    " has occured while loading a bitmap into an imagelist from '" + file + "'");
        return pictures;
    }
    QPixmap strip = QPixmap::fromImage(image);
    strip.setMask(strip.createMaskFromColor(QColor(0xFF, 0x00, 0xFF)));
    // Only whole cells are cut, from the left. A 100-pixel strip at width 16 gives cells at 0, 16,
    // ..., 80, which is six pictures, and the last 4 columns are dropped.
    for (int x = 0; x + size.width() <= strip.width(); x += size.width()) {
        pictures.push_back(strip.copy(x, 0, size.width(), size.height()));
    }
    return pictures;
}

void ApplyToolbarBitmap(QToolBar& toolbar, const std::string& file) {
    // The cells are cut at the toolbar's icon size as it is at the time of this call.
    const std::vector<QPixmap> pictures = LoadToolbarBitmap(file, toolbar.iconSize());
    size_t next = 0;
    for (QAction* action : toolbar.actions()) {
        // Separators take no picture. The loop stops when the pictures run out, so later buttons
        // keep their icons.
        if (action->isSeparator()) continue;
        if (next == pictures.size()) break;
        const QIcon icon(pictures[next++]);
        // A button placed as a widget (one with a drop-down of its own) shows its own icon.
        auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(action));
        // When the action's widget is a QToolButton whose default action is some other action, the
        // icon goes on that button directly; otherwise the action itself gets it.
        if (button && button->defaultAction() != action) {
            button->setIcon(icon);
        } else {
            action->setIcon(icon);
        }
    }
}
