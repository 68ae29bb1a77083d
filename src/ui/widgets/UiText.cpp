/*
 * Turns the records' day-count date values into QDateTime and formats them for the lists, using
 * the system locale's short date and its long time with any time-zone part removed.
 */
#include "ui/widgets/UiText.h"

#include <QLocale>
#include <cmath>

#include "mime/InternetDate.h"

namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;

// The system's long time format without a time-zone name, which the lists have no room for.
QString LongTimeFormat() {
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // 't' is the time-zone specifier in Qt's format strings, and trimmed() drops the blank left
    // where it stood.
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

}  // namespace

QDateTime DateTimeOfValue(double value) {
    const double days = std::floor(value);
    // Worked example: 1.5 gives 1 day and 43200000 ms, which is 31 December 1899 12:00. -0.25
    // floors to -1 with fraction 0.75, which is 29 December 1899 18:00.
    const qint64 ms = std::llround((value - days) * static_cast<double>(kMsPerDay));
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    // A fraction that rounds up to a whole day would wrap to midnight. The clamp keeps it at
    // 23:59:59.999 of the same date.
    return QDateTime(date, QTime(0, 0).addMSecs(static_cast<int>(std::min(ms, kMsPerDay - 1))));
}

QString DateTimeText(double value) {
    if (!HasDate(value)) return {};
    // Both formats are read once per run.
    static const QString dateFormat = QLocale::system().dateFormat(QLocale::ShortFormat);
    static const QString timeFormat = LongTimeFormat();
    const QDateTime dt = DateTimeOfValue(value);
    return QLocale::system().toString(dt.date(), dateFormat) + QLatin1Char(' ') +
           QLocale::system().toString(dt.time(), timeFormat);
}
