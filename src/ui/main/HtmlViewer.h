// The body viewer of the reading pane.
#pragma once

#include <QTextBrowser>

#include "store/InlineImages.h"

// Shows a message body. Nothing is ever loaded from outside the message: no files, no
// network; only pictures written into the body as "data:" addresses and the message's own
// parts named by "cid:" (SetInlineImages). Links are not followed by the viewer; a click
// is handed on through anchorClicked, and ClickedLinkText tells what the link showed.
// Hovering a link shows its real target as a tool tip.
class THtmlViewer : public QTextBrowser {
    Q_OBJECT
  public:
    explicit THtmlViewer(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

    // The parts "cid:" references are answered from; set before the body is shown.
    void SetInlineImages(TInlineImages images) { images_ = std::move(images); }

    // The visible text of the link last activated by the mouse or the keyboard.
    QString ClickedLinkText() const { return clickedLinkText_; }
    // The visible text of the link at document position `position`: the neighbouring
    // pieces of text that lead to the same target, joined; empty when no link is there.
    QString LinkTextAt(int position) const;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ShowTarget(const QUrl& url);

    TInlineImages images_;
    QString clickedLinkText_;
};
