// Conversions between the core's UTF-8 texts and Qt's strings, and the date-time text of
// the lists and windows.
#pragma once

#include <QDateTime>
#include <QString>
#include <string>

inline QString ToQ(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToStd(const QString& text) { return text.toUtf8().toStdString(); }

// A record date value (days since 30 December 1899, the fraction the time of day) as a
// local date-time; 0 and other values before 1900 still convert.
QDateTime DateTimeOfValue(double value);
// The value as the lists show it: the system's short date and long time format; empty for
// 0, the value of a date that could not be read.
QString DateTimeText(double value);
