// Names that serve as section names of settings files (accounts, contacts, signatures,
// templates) and as group file names, and values written into single-line keys.
#pragma once

#include <string>
#include <vector>

// The name as the settings files keep it: without leading or trailing blanks.
std::string TrimName(const std::string& name);

// Why `name` cannot be a section name, or empty when it can. A name must not be empty
// and must not hold "[", "]" or a line break, which would change the file's sections.
std::string SectionNameProblem(const std::string& name);

// Checks a name given to a new or renamed item against the items that exist. `self` is
// the position of the item being renamed (its own name, in any letter case, is free), or
// npos for a new item. Reports the problem through ReportError (`duplicateText` for a
// name another item has) and returns false; returns true when the name can be used.
bool CheckNewName(const std::string& name, const std::vector<std::string>& existing,
                  const std::string& duplicateText, size_t self = std::string::npos);

// `value` with every CR and LF replaced by a blank: a key line of a settings file ends at
// the first line break, so a stored break would cut the value and could start a new
// section.
std::string SingleLine(std::string value);

// `value` as a key must be written so that it reads back unchanged: enclosed in double
// quotes when it starts or ends with a blank, or starts and ends with a double quote
// (reading trims blanks and removes one pair of enclosing quotes).
std::string KeepEnds(const std::string& value);
