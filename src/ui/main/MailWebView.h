// The body viewer of HTML messages: a browser engine that lays mail out as its sender
// designed it, and loads nothing but the message's own parts. Scripts, plugins, storage and
// every permission are off; the profile is off the record (no cache, no cookies on disk);
// requests go through a guard that answers "cid:" pictures and the body from the stored
// message, lets web content through only when the user allowed it for this message, and
// refuses everything else. A click on a link is handed on with the link's shown text; the
// page itself never navigates.
#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QWebEngineView>

#include "store/InlineImages.h"

class TMessageSchemeHandler;
class TRequestGuard;

// Names the message schemes to the engine; must run before the application object exists.
// A process that never calls it shows HTML in the light viewer.
void RegisterMailSchemes();
// Whether HTML is shown through the engine in this process: the schemes are registered and
// the engine can start; when it cannot, `why` tells the user why (the engine's sandbox does
// not run for the root user).
bool MailWebEngineCanStart(QString* why);

class TMailWebView : public QWebEngineView {
    Q_OBJECT
  public:
    explicit TMailWebView(QWidget* parent = nullptr);
    ~TMailWebView() override;

    // Shows `html` (UTF-8) with the pictures `images` answers "cid:" with; web content
    // loads only when `allowRemote`.
    void ShowHtml(const QByteArray& html, TInlineImages images, bool allowRemote);
    // Shows the same message again with its web content.
    void AllowRemoteContent();
    void Clear();

    // What the shown message asked for, in order: each URL and whether it was answered.
    struct Request {
        QUrl url;
        bool loaded;
    };
    QList<Request> Requests() const;
    // Navigations the page attempted by itself (refresh, forms, frames) and was refused.
    QList<QUrl> RefusedNavigations() const { return refusedNavigations_; }

    // Prints what is shown; returns when the printer has it.
    bool PrintTo(class QPrinter* printer);

  signals:
    // The first piece of web content of the shown message was stopped.
    void RemoteContentBlocked();
    // The user activated a link; `shownText` is what the message showed for it.
    void LinkActivated(const QString& url, const QString& shownText);
    void Shown();

  private:
    friend class TMailPage;
    void HandOnLink(const QUrl& url);

    TMessageSchemeHandler* handler_;
    TRequestGuard* guard_;
    QList<QUrl> refusedNavigations_;
    int generation_ = 0;
};
