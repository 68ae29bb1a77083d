// A one-line value label of the header strip that never widens its pane.
#pragma once

#include <QLabel>

// Holds a whole text but asks its layout for little width: it needs room for a few
// characters and would like the whole text up to about 60 characters; what does not fit is
// cut with "…" at the end, and the whole text is then its tool tip. A very long subject or
// list of recipients so never pushes the panes beside the reading pane aside.
class TElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    QString FullText() const { return fullText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Elide();

    QString fullText_;
};
