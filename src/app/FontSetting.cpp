/*
 * Maps a FontSetting to and from keys of one INI section. Each missing or unreadable key falls
 * back to the value in a default-constructed FontSetting.
 */
#include "app/FontSetting.h"

#include "app/IniFile.h"
#include "app/Options.h"

namespace {
int ReadInt(const IniFile& ini, const std::string& section, const char* key, int def) {
    // ReadInteger yields long long; the cast narrows it to the int fields.
    return static_cast<int>(ini.ReadInteger(section, key, def));
}
}  // namespace

FontSetting LoadFontSetting(const IniFile& ini, const std::string& section) {
    // The fallbacks come from a default-constructed FontSetting, so the defaults are written in
    // one place: the struct.
    const FontSetting d;
    FontSetting f;
    f.name = ini.ReadString(section, "FontName", d.name);
    f.size = ReadInt(ini, section, "FontSize", d.size);
    f.color = ReadInt(ini, section, "FontColor", d.color);
    f.charset = ReadInt(ini, section, "FontCharset", d.charset);
    // Flags are read as integers, so any non-zero number reads as true.
    f.bold = ini.ReadBool(section, "FontBold", d.bold);
    f.italic = ini.ReadBool(section, "FontItalic", d.italic);
    f.underline = ini.ReadBool(section, "FontUnderline", d.underline);
    f.strikeOut = ini.ReadBool(section, "FontStrikeOut", d.strikeOut);
    return f;
}

void SaveFontSetting(IniFile& ini, const std::string& section, const FontSetting& font) {
    // Only the name goes through QuoteIniValue; ReadString strips one enclosing pair of quotes
    // when it reads the name back.
    ini.WriteString(section, "FontName", QuoteIniValue(font.name));
    ini.WriteInteger(section, "FontSize", font.size);
    ini.WriteInteger(section, "FontColor", font.color);
    ini.WriteBool(section, "FontBold", font.bold);
    ini.WriteBool(section, "FontItalic", font.italic);
    ini.WriteBool(section, "FontUnderline", font.underline);
    ini.WriteBool(section, "FontStrikeOut", font.strikeOut);
}
