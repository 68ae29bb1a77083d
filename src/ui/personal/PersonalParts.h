// Pieces the personal-data windows share: the heading of a dialog, named buttons, list
// pictures and the conversions of name lists and memo texts.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QBoxLayout;
class QListWidget;
class QPushButton;
class QWidget;

// A picture, a bold title and a wrapped description, as a row to put at a dialog's top.
QBoxLayout* MakeHeading(QWidget* parent, const QString& title, const QString& text);
// A push button whose objectName is `name`.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption);

// "&OK" (the default button) and "&Cancel" at the right of a row.
QBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel);

// The pictures of the lists: a signature (the default one marked), the main contact
// group and the other groups.
QIcon SignaturePicture(bool isDefault);
QIcon GroupPicture(bool mainGroup);

QStringList ToQList(const std::vector<std::string>& names);
// Fills a list with one line per name and focuses the first line (none when empty).
void FillNameList(QListWidget& list, const std::vector<std::string>& names);
// The focused line's text, or empty.
std::string FocusedName(const QListWidget& list);

// A memo's text as lines (a last line break ends the last line, it adds no empty one),
// and lines as a memo's text.
std::vector<std::string> MemoLines(const QString& text);
QString MemoText(const std::vector<std::string>& lines);
