/*
 * Converts between the core's FontSetting and QFont in both directions, turns a 0x00BBGGRR colour
 * number into a QColor, and gives the short text the options show for a font.
 */
#include "ui/widgets/UiFonts.h"

#include "ui/widgets/UiText.h"

QFont FontOf(const FontSetting& setting) {
    QFont f(ToQ(setting.name), setting.size);
    f.setBold(setting.bold);
    f.setItalic(setting.italic);
    f.setUnderline(setting.underline);
    f.setStrikeOut(setting.strikeOut);
    return f;
}

FontSetting SettingOf(const QFont& font, const FontSetting& base) {
    FontSetting s = base;
    s.name = ToStd(font.family());
    // A font sized in pixels has no point size; the nearest whole point stands in.
    s.size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    // A size that is still zero or less falls back to the base's. A pixel-sized font reports -1
    // for both point sizes, qRound(-1.0) is -1, so base.size is kept.
    if (s.size <= 0) s.size = base.size;
    s.bold = font.bold();
    s.italic = font.italic();
    s.underline = font.underline();
    s.strikeOut = font.strikeOut();
    return s;
}

QColor ColourOf(int value) {
    // The low byte is red: 0x123456 gives red 0x56, green 0x34 and blue 0x12.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString FontDescription(const QFont& font) {
    return QStringLiteral("%1, %2 pt").arg(font.family()).arg(font.pointSize());
}
