/*
 * Implements a QTextBrowser that resolves images only from "data:" addresses and from the
 * message's own "cid:" parts, and never follows links itself. loadResource decodes a data payload
 * or looks up the cid name in images_, yielding a QImage or an empty variant. A mouse press or key
 * press records the visible text of the link involved, which LinkTextAt finds by walking the
 * fragments of the current block. The highlighted signal shows the hovered target as a tool tip.
 */
#include "ui/main/HtmlViewer.h"

#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QToolTip>

namespace {

// The image bytes of a "data:" address (base64 or percent-encoded), or none.
QVariant DataUrlImage(const QUrl& url) {
    // FullyEncoded keeps the payload percent-encoded, so decoding happens once, explicitly, below.
    const QString text = url.toString(QUrl::FullyEncoded);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0) return {};
    const QString head = text.left(comma);
    const QByteArray payload = text.mid(comma + 1).toLatin1();
    // A head ending in ";base64" takes the first branch; its payload may still carry percent
    // escapes, so those are undone before base64 decoding.
    const QByteArray bytes = head.endsWith(QLatin1String(";base64"))
                                 ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
                                 : QByteArray::fromPercentEncoding(payload);
    QImage image;
    // Bytes that do not load as an image give no resource.
    if (!image.loadFromData(bytes)) return {};
    return image;
}

QVariant ImageOf(const std::optional<std::string>& bytes) {
    QImage image;
    // A missing part and unreadable bytes both yield an empty variant.
    if (!bytes || !image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                                      static_cast<int>(bytes->size()))) {
        return {};
    }
    return image;
}

bool HasScheme(const QUrl& url, const char* scheme) {
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

}  // namespace

THtmlViewer::THtmlViewer(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("HTMLViewer"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            &THtmlViewer::ShowTarget);
}

QVariant THtmlViewer::loadResource(int type, const QUrl& name) {
    // Files, network addresses and relative names are refused: a message must not reach
    // the disk or tell a sender that it was read.
    if (type != QTextDocument::ImageResource) return {};
    if (HasScheme(name, "data")) return DataUrlImage(name);
    // The part is looked up by the address's path, the content id after "cid:".
    if (HasScheme(name, "cid")) return ImageOf(images_.BytesOf(name.path().toStdString()));
    return {};
}

QString THtmlViewer::LinkTextAt(int position) const {
    const QTextBlock block = document()->findBlock(position);
    QString href;
    QString text;
    int start = 0;
    // The run of pieces with one target that holds `position`.
    const auto holds = [&](int end) {
        return !href.isEmpty() && position >= start && position <= end;
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString target = fragment.charFormat().anchorHref();
        // A fragment with no target, or a different one, closes the current run, whose text is
        // returned if it held position. Example: "see " (no link) then "the " and "site" to one
        // target, position inside "site": the run starts at "the " and ends up as "the site".
        if (target.isEmpty() || target != href) {
            if (holds(fragment.position())) return text;
            href = target;
            text.clear();
            start = fragment.position();
        }
        text += fragment.text();
    }
    // The block's last run is checked against its end, start plus its text length.
    return holds(start + static_cast<int>(text.size())) ? text : QString();
}

void THtmlViewer::mousePressEvent(QMouseEvent* event) {
    // Recorded before the base class handles the press, so the text is already set when a click is
    // passed on.
    clickedLinkText_ = LinkTextAt(cursorForPosition(event->position().toPoint()).position());
    QTextBrowser::mousePressEvent(event);
}

void THtmlViewer::keyPressEvent(QKeyEvent* event) {
    // Enter on a link chosen with Tab: the link is the selection.
    if (textCursor().hasSelection()) clickedLinkText_ = textCursor().selectedText();
    QTextBrowser::keyPressEvent(event);
}

void THtmlViewer::ShowTarget(const QUrl& url) {
    // An empty url means the pointer has left the link.
    if (url.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(QCursor::pos(), url.toString(), viewport());
}
