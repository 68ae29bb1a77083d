// Conversions between the core's UTF-8 texts and Qt's strings, and the date-time text of
// the lists and windows.
#pragma once

#include <QDateTime>
#include <QString>
#include <string>

#include "mime/Charset.h"

// Records and settings files written by 8-bit programs hold Windows-1252: such text shows
// as Windows-1252 (EnsureUtf8), never as replacement characters.
inline QString ToQ(const std::string& text) {
    if (IsValidUtf8(text))
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const std::string utf8 = EnsureUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string ToStd(const QString& text) { return text.toUtf8().toStdString(); }

// A record date value (days since 30 December 1899, the fraction the time of day) as a
// local date-time; 0 and other values before 1900 still convert.
QDateTime DateTimeOfValue(double value);
// The value as the lists show it: the system's short date and long time format; empty for
// 0, the value of a date that could not be read.
QString DateTimeText(double value);
