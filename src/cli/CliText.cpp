/*
 * Turns record text into UTF-8 with control codes escaped, and walks a JSON document recursively,
 * converting only the strings that are not already valid UTF-8.
 */
#include "cli/CliText.h"

#include "app/Utils.h"
#include "mime/Charset.h"

std::string CliText(std::string_view text) { return EscapeControls(EnsureUtf8(text)); }

void MakeUtf8(nlohmann::json& doc) {
    if (doc.is_string()) {
        const std::string& text = doc.get_ref<const std::string&>();
        if (!IsValidUtf8(text)) doc = EnsureUtf8(text);
        return;
    }
    if (doc.is_structured()) {
        for (nlohmann::json& item : doc) MakeUtf8(item);
    }
}
