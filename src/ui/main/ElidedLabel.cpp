#include "ui/main/ElidedLabel.h"

#include <QEvent>
#include <algorithm>

namespace {

// Room a value asks for, in average characters: at least, and at most when there is room.
constexpr int kLeastChars = 4;
constexpr int kPreferredChars = 60;

}  // namespace

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

QSize TElidedLabel::sizeHint() const {
    const int whole = fontMetrics().horizontalAdvance(fullText_);
    const int margins = contentsMargins().left() + contentsMargins().right();
    return {std::min(whole, kPreferredChars * fontMetrics().averageCharWidth()) + margins,
            QLabel::sizeHint().height()};
}

QSize TElidedLabel::minimumSizeHint() const {
    const int margins = contentsMargins().left() + contentsMargins().right();
    return {kLeastChars * fontMetrics().averageCharWidth() + margins,
            QLabel::minimumSizeHint().height()};
}

void TElidedLabel::SetFullText(const QString& text) {
    fullText_ = text;
    updateGeometry();  // the width it asks for follows the text
    Elide();
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) Elide();
}

void TElidedLabel::Elide() {
    // Line breaks never reach a record's single-line fields, but a label would honour one.
    QString line = fullText_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // A text as wide as the label fits: elidedText may cut it over a fraction of a pixel.
    const int width = contentsRect().width();
    const QString shown = fontMetrics().horizontalAdvance(line) <= width
                              ? line
                              : fontMetrics().elidedText(line, Qt::ElideRight, width);
    if (shown != text()) setText(shown);
    setToolTip(shown == line ? QString() : fullText_);
}
