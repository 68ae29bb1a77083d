// How text from records and settings files is printed. Files written by 8-bit programs hold
// Windows-1252; such text is printed as Windows-1252 read into UTF-8 (EnsureUtf8), never as
// replacement characters or escaped bytes, and never breaks a JSON document.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// `text` as UTF-8, control codes escaped (EscapeControls): one field of a text line.
std::string CliText(std::string_view text);

// Makes every string of `doc` (values at any depth) UTF-8.
void MakeUtf8(nlohmann::json& doc);
