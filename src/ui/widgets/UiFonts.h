// The core's font settings as Qt fonts and back.
#pragma once

#include <QColor>
#include <QFont>

#include "app/FontSetting.h"

QFont FontOf(const FontSetting& setting);
// The setting of `font`; the colour is kept from `base`, which Qt's font holds nowhere.
FontSetting SettingOf(const QFont& font, const FontSetting& base = FontSetting());
// A colour value 0x00BBGGRR.
QColor ColourOf(int value);
// "DejaVu Sans, 9 pt": how the options show a font.
QString FontDescription(const QFont& font);
