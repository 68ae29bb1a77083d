// The pages of the options dialog and the pieces they are made of. Every control that
// edits a key carries the name the key table gives it; the dialog finds it by that name.
#pragma once

#include <QString>

struct IntOption;
class QCheckBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;
class QWidget;

// A page with a vertical layout; `layout` receives it.
QWidget* NewOptionsPage(QVBoxLayout*& layout);
QCheckBox* NewCheck(const char* name, const char* text, QWidget* parent);
// A spin box over the option's range.
QSpinBox* NewSpin(const char* name, const IntOption& range, QWidget* parent);
QLineEdit* NewEdit(const char* name, QWidget* parent);
// A check box followed by a spin box and its unit, on one line.
void AddCheckWithNumber(QVBoxLayout& layout, const char* check, const char* text, const char* spin,
                        const IntOption& range, const char* unit);
// An edit with a "..." button that fills it from a file chooser (`folder`: a folder
// chooser, whose choice gets a trailing separator).
QLineEdit* AddBrowseRow(QFormLayout& form, const char* label, const char* name,
                        const QString& filter, bool folder);
// A wrapped note in italics.
void AddNote(QVBoxLayout& layout, const char* text);

QWidget* GeneralPage();
QWidget* MessagePage();
QWidget* ReplyingPage();
QWidget* SoundsPage();
QWidget* FoldersPage();
QWidget* LoggingPage();
QWidget* AdvancedPage();
QWidget* SecurityPage();
QWidget* ToolbarIconsPage();
