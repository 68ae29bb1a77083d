// The named character references of HTML5.
#pragma once

#include <cstddef>
#include <string_view>

// The longest name of a reference, without its "&" and ";".
inline constexpr size_t kLongestHtmlEntityName = 31;

// The UTF-8 text of the reference `name` ("amp" for "&amp;"; names are case-sensitive);
// empty when HTML5 names no such reference.
std::string_view HtmlEntityText(std::string_view name);
