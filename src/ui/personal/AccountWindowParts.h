// Small layout pieces the account windows share.
#pragma once

#include <QString>
#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TSecurityPort;

// A bold title over a line of text, as the windows and pages start.
QWidget* WindowHeading(QWidget* parent, const QString& title, const QString& text);
// A line edit named `objectName` holding `text`.
QLineEdit* NewEdit(QWidget* parent, const char* objectName, const QString& text = {});
// A push button named `objectName`.
QPushButton* NewButton(QWidget* parent, const char* objectName, const QString& caption);
// The port edit with its security combo beside it.
QWidget* PortRow(QLineEdit* port, TSecurityPort* security);
// The "Test" button with its result (the result's area) beside it.
QHBoxLayout* TestRow(QPushButton* button, QWidget* result);
// A word-wrapped label named `objectName` that keeps the height its lines need at the
// width it is given, also inside tab pages, which pass no height-for-width on.
QLabel* NewWrappedNote(QWidget* parent, const char* objectName);
// Buttons at the right of a row.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);
