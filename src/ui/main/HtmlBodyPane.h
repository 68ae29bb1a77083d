// The reading pane's place for HTML messages: the browser-engine viewer, started on the first
// HTML message and kept, and above it the bar that tells of blocked remote content and lets
// the user load it for this message or always for its sender.
#pragma once

#include <QWidget>
#include <string>

#include "store/cPR3Message.h"

class QLabel;
class QPrinter;
class QPushButton;
class TMailWebView;
class TRemoteContentList;

class THtmlBodyPane : public QWidget {
    Q_OBJECT
  public:
    // `remote` (not owned, may be null: nothing remote ever loads) keeps the allowed senders.
    explicit THtmlBodyPane(TRemoteContentList* remote, QWidget* parent = nullptr);

    // Shows an HTML message, its "cid:" pictures answered from its stored parts.
    void Show(const cPR3Message& rec);
    void Clear();

    // The engine's view; null until the first HTML message.
    TMailWebView* View() const { return web_; }
    bool Print(QPrinter* printer);
    void CopySelection();
    void SelectAll();
    bool HasSelection() const;
    void Zoom(int steps);  // 0 resets

  signals:
    void LinkActivated(const QString& url, const QString& shownText);
    void CopyAvailable(bool available);
    void LinkHovered(const QString& url);

  private:
    void EnsureView();
    void ShowRemoteBar();

    TRemoteContentList* remote_;
    TMailWebView* web_ = nullptr;
    QWidget* remoteBar_;
    QPushButton* btnAlways_;
    std::string sender_;
};
