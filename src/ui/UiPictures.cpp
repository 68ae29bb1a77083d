/*
 * Supplies small icons by picture number, from a folder-tree set and a general set. LookOf gives
 * each number a theme name, a colour and a shape. Picture tries the desktop theme first, then a
 * style icon for pictures 32 and 33, and finally paints a 16 by 16 fallback with Drawn. Results
 * are cached per number in a function-static hash for the life of the program. CommandPicture
 * picks a theme-or-style icon for commands, and LoadToolbarBitmap cuts a strip image into
 * equal-width pictures with fuchsia made transparent.
 */
#include "ui/UiPictures.h"

#include <QApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include "app/ErrorLog.h"
#include "app/Utils.h"

namespace {

// themeName is the name tried with QIcon::fromTheme. colour fills the drawn fallback, and a darker
// shade of it outlines the shape.
struct PictureLook {
    const char* themeName;
    QColor colour;
    bool envelope;  // an envelope, else a filled folder shape (or a clip, see Drawn)
};

// Folder numbers 0 to 6 have their own looks, and any other folder number gets the plain folder.
// General numbers not listed get a grey look, drawn as a folder shape.
PictureLook LookOf(bool folderTree, int picture) {
    if (folderTree) {
        switch (picture) {
            case 0:
                return {"folder-mail", QColor(0x3a, 0x6e, 0xa5), false};
            case 1:
                return {"mail-folder-inbox", QColor(0x2e, 0x8b, 0x57), false};
            case 2:
                return {"mail-folder-outbox", QColor(0xd2, 0x69, 0x1e), false};
            case 3:
                return {"mail-folder-sent", QColor(0x46, 0x82, 0xb4), false};
            case 4:
                return {"document-edit", QColor(0x9a, 0x7d, 0x0a), false};
            case 5:
                return {"user-trash", QColor(0x70, 0x70, 0x70), false};
            case 6:
                return {"folder-documents", QColor(0xc8, 0xa0, 0x32), false};
            default:
                return {"folder", QColor(0xe0, 0xb0, 0x40), false};
        }
    }
    switch (picture) {
        case 12:
            // The envelope flag is false here, but Drawn recognises this entry by its theme name
            // and draws a clip instead of a folder.
            return {"mail-attachment", QColor(0x50, 0x50, 0x50), false};  // drawn as a clip
        case 14:
            return {"mail-unread", QColor(0xe8, 0xc0, 0x30), true};
        case 15:
            return {"mail-read", QColor(0xf0, 0xf0, 0xf0), true};
        case 34:
            return {"text-html", QColor(0xa0, 0xc8, 0xf0), true};
        case 27:
            return {"mail-receive", QColor(0x2e, 0x8b, 0x57), true};
        case 28:
            return {"mail-read", QColor(0xf0, 0xf0, 0xf0), true};
        case 29:
            return {"mail-send-receive", QColor(0x46, 0x82, 0xb4), true};
        case 30:
            return {"mail-unread", QColor(0xe8, 0xc0, 0x30), true};
        case 31:
            return {"dialog-error", QColor(0xc0, 0x30, 0x30), true};
        case 32:
            return {"network-transmit-receive", QColor(0x2e, 0x8b, 0x57), false};
        case 33:
            return {"network-offline", QColor(0xa0, 0xa0, 0xa0), false};
        default:
            return {"", QColor(0x80, 0x80, 0x80), false};
    }
}

// Paints on a transparent 16 by 16 pixmap with antialiasing. The outline is the fill colour
// darkened by factor 170.
QPixmap Drawn(const PictureLook& look) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(look.colour.darker(170));
    p.setBrush(look.colour);
    // The clip is chosen by comparing theme names, so any look named mail-attachment is drawn as a
    // clip whatever its envelope flag says.
    if (QString::fromLatin1(look.themeName) == QLatin1String("mail-attachment")) {
        // A paper clip: two nested rounded loops open at the top.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.colour, 1.4));
        p.drawRoundedRect(QRectF(4.5, 1.5, 6, 13), 3, 3);
        p.drawLine(QPointF(7.5, 4), QPointF(7.5, 11.5));
    } else if (look.envelope) {
        // The envelope is a rectangle, with two lines from its top corners meeting at (8, 9) for
        // the flap.
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
        p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    } else {
        // The folder is a rounded body with a small tab rectangle above its left half.
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
        p.drawRect(QRectF(1.5, 2.5, 6, 2));
    }
    return pixmap;
}

QIcon Picture(bool folderTree, int picture) {
    static QHash<int, QIcon> cache;
    // Folder pictures are offset by 1000 so both sets can share one hash. For example, folder 2 is
    // keyed 1002 and small picture 2 is keyed 2, which keeps them apart only while general numbers
    // stay below 1000.
    const int cacheKey = (folderTree ? 1000 : 0) + picture;
    auto it = cache.constFind(cacheKey);
    if (it != cache.constEnd()) return *it;
    const PictureLook look = LookOf(folderTree, picture);
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(look.themeName));
    // Used only when the theme has no icon. Picture 32 takes the style's network drive icon as it
    // is, and 33 takes its disabled-mode rendering.
    if (icon.isNull() && !folderTree && (picture == 32 || picture == 33)) {
        // Online and offline: the style's network picture, greyed while offline.
        const QIcon net = QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon);
        icon = picture == 32 ? net : QIcon(net.pixmap(16, 16, QIcon::Disabled));
    }
    // Anything still without an icon is drawn, so the icon cached and returned is never null.
    if (icon.isNull()) icon = QIcon(Drawn(look));
    cache.insert(cacheKey, icon);
    return icon;
}

}  // namespace

QIcon FolderPicture(int picture) { return Picture(true, picture); }
QIcon SmallPicture(int picture) { return Picture(false, picture); }

// Prefers the named theme icon and falls back to the style's standard pixmap when the theme has
// none.
QIcon CommandPicture(const char* themeName, QStyle::StandardPixmap standard) {
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(themeName));
    return themed.isNull() ? QApplication::style()->standardIcon(standard) : themed;
}

std::vector<QPixmap> LoadToolbarBitmap(const std::string& file, QSize size) {
    std::vector<QPixmap> pictures;
    // Returns an empty list for an empty path, a missing file or an empty size, and also for an
    // unreadable image, which is reported as well.
    if (file.empty() || !FileExists(file) || size.isEmpty()) return pictures;
    QImageReader reader(QString::fromStdString(file));
    QImage image = reader.read();
    if (image.isNull()) {
        ReportError("'" + reader.errorString().toStdString() +
                    "' has occured while loading a bitmap into an imagelist from '" + file + "'");
        return pictures;
    }
    // ARGB32 lets each scan line be read as QRgb values and gives the pixels an alpha channel to
    // clear.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb fuchsia = qRgb(0xFF, 0x00, 0xFF);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only the RGB bits are compared, so a fuchsia pixel becomes fully transparent
            // whatever its alpha was.
            if ((line[x] & 0xFFFFFF) == (fuchsia & 0xFFFFFF)) line[x] = qRgba(0, 0, 0, 0);
        }
    }
    // Pictures are cut left to right in steps of size.width(), from the top size.height() rows
    // only. A trailing part narrower than one picture is dropped: a 100-pixel strip with 16-pixel
    // pictures gives 6 pictures at x = 0 to 80 and leaves 4 columns unused.
    for (int x = 0; x + size.width() <= image.width(); x += size.width()) {
        pictures.push_back(QPixmap::fromImage(image.copy(x, 0, size.width(), size.height())));
    }
    return pictures;
}
