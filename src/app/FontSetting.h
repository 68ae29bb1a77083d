// Fonts kept in the options file as plain data; the windows turn them into their
// toolkit's font.
#pragma once

#include <string>

class IniFile;

struct FontSetting {
    std::string name = "MS Sans Serif";
    int size = 8;     // points
    int color = 0;    // colour value 0x00BBGGRR
    int charset = 1;  // read, never written
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const FontSetting&) const = default;
};

// Reads the eight font keys of `section` ("FontName", "FontSize", "FontColor",
// "FontCharset", "FontBold", "FontItalic", "FontUnderline", "FontStrikeOut"); a
// missing key gives the default above.
FontSetting LoadFontSetting(const IniFile& ini, const std::string& section);

// Writes seven of them: all but "FontCharset".
void SaveFontSetting(IniFile& ini, const std::string& section, const FontSetting& font);
