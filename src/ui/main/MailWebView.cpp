/*
 * Shows one HTML mail message in a browser engine that may load only the message's own parts.
 * TMailWebView builds a private, locked-down profile and gives it one TMessageSchemeHandler for
 * both message schemes, a TRequestGuard for every request, and a TMailPage that refuses any
 * navigation it did not ask for. ShowHtml and AllowRemoteContent first fill the handler and reset
 * the guard, then load a new message address; the engine then asks the handler for the body and
 * the "cid:" pictures. Link clicks, including new-window ones, reach HandOnLink, which reads the
 * link's shown text from the page before emitting LinkActivated.
 */
#include "ui/main/MailWebView.h"

#include <unistd.h>

#include <QBuffer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QPrinter>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "personal/RemoteContent.h"
#include "ui/widgets/UiText.h"

namespace {

constexpr char kCidScheme[] = "cid";
// Set only by RegisterMailSchemes; until then MailWebEngineCanStart returns false.
bool schemesRegistered = false;

// The message scheme as a QByteArray, the form the scheme registration and handler installation
// calls take.
QByteArray MessageScheme() { return QByteArray(kMessageScheme); }

// Applies every setting that keeps a shown message from doing more than being read.
void LockDown(QWebEngineProfile& profile) {
    // No cache and no persistent cookies: nothing of a shown message outlives the profile.
    profile.setHttpCacheType(QWebEngineProfile::NoCache);
    profile.setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile.setSpellCheckEnabled(false);
    // The filter refuses every cookie, so no request of the page can set or send one.
    profile.cookieStore()->setCookieFilter(
        [](const QWebEngineCookieStore::FilterRequest&) { return false; });
    QWebEngineSettings* s = profile.settings();
    using S = QWebEngineSettings;
    // Every attribute in the list is switched off first; the lines after the loop then set the few
    // that must end up on.
    for (S::WebAttribute off : {S::JavascriptEnabled,
                                S::JavascriptCanOpenWindows,
                                S::JavascriptCanAccessClipboard,
                                S::JavascriptCanPaste,
                                S::PluginsEnabled,
                                S::LocalStorageEnabled,
                                S::WebGLEnabled,
                                S::Accelerated2dCanvasEnabled,
                                S::LocalContentCanAccessRemoteUrls,
                                S::LocalContentCanAccessFileUrls,
                                S::XSSAuditingEnabled,
                                S::HyperlinkAuditingEnabled,
                                S::ScreenCaptureEnabled,
                                S::FullScreenSupportEnabled,
                                S::AllowRunningInsecureContent,
                                S::AllowGeolocationOnInsecureOrigins,
                                S::AllowWindowActivationFromJavaScript,
                                S::PlaybackRequiresUserGesture,
                                S::WebRTCPublicInterfacesOnly,
                                S::DnsPrefetchEnabled,
                                S::PdfViewerEnabled,
                                S::NavigateOnDropEnabled,
                                S::ErrorPageEnabled,
                                S::AutoLoadIconsForPage,
                                S::TouchIconsEnabled,
                                S::FocusOnNavigationEnabled}) {
        s->setAttribute(off, false);
    }
    // These two were switched off in the loop and are set again here, so they end on: media waits
    // for a gesture and WebRTC keeps to public interfaces.
    s->setAttribute(S::PlaybackRequiresUserGesture, true);
    s->setAttribute(S::WebRTCPublicInterfacesOnly, true);
    // Pictures may load, but each of their requests still passes TRequestGuard, which decides
    // whether it is answered.
    s->setAttribute(S::AutoLoadImages, true);
    // A link with a scheme the engine does not know is refused rather than passed on.
    s->setUnknownUrlSchemePolicy(S::DisallowUnknownUrlSchemes);
}

}  // namespace

// Answers the body and the "cid:" pictures of the shown message from what it was given.
class TMessageSchemeHandler : public QWebEngineUrlSchemeHandler {
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    // The body served for any message-scheme address; ShowHtml sets it before it loads.
    QByteArray html;
    // The pictures the message's "cid:" references are looked up in; they are replaced per
    // message.
    TInlineImages images;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        if (url.scheme() == QLatin1String(kCidScheme)) {
            // The id is the decoded path of the URL: "cid:a%40b" asks for "a@b", since the scheme
            // is registered with path syntax.
            const auto bytes = images.BytesOf(ToStd(url.path(QUrl::FullyDecoded)));
            // A picture the message does not carry answers "not found", so the page shows it as
            // missing and nothing else is tried.
            if (!bytes) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            Reply(job, "application/octet-stream", QByteArray::fromStdString(*bytes));
            return;
        }
        // Every message-scheme address gets the current body whatever its path, so each new
        // generation number shows what ShowHtml stored last.
        Reply(job, "text/html;charset=utf-8", html);
    }

  private:
    // The buffer is a child of the job, so it is deleted together with the job once the engine has
    // read it.
    static void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, QByteArray bytes) {
        auto* buffer = new QBuffer(job);
        buffer->setData(std::move(bytes));
        job->reply(type, buffer);
    }
};

// Every request of the page passes here: the message's own parts load, web content only
// when allowed, everything else never. Keeps the log the tests and the bar read.
class TRequestGuard : public QWebEngineUrlRequestInterceptor {
  public:
    // Parented to the view, so the guard lives exactly as long as the view that installed it.
    explicit TRequestGuard(TMailWebView* view)
        : QWebEngineUrlRequestInterceptor(view), view_(view) {}

    // Starts the log for a new load. Clearing blockedOne_ lets RemoteContentBlocked fire once more
    // for the new message.
    void Reset(bool allowRemote) {
        QMutexLocker lock(&mutex_);
        allowRemote_ = allowRemote;
        blockedOne_ = false;
        log_.clear();
    }
    // Returns a copy taken under the lock, so the caller never sees the log while it is being
    // appended to.
    QList<TMailWebView::Request> Log() const {
        QMutexLocker lock(&mutex_);
        return log_;
    }

    // Example with remote off: the body request is Own and loads; the first https picture is
    // refused and raises the signal; a second one is only logged as refused.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const TBodyRequest kind = ClassifyBodyRequest(ToStd(url.scheme()));
        bool firstBlocked = false;
        bool load = false;
        {
            QMutexLocker lock(&mutex_);
            // Only the message's own parts load, plus remote parts when allowed; every other kind
            // is blocked.
            load = kind == TBodyRequest::Own || (kind == TBodyRequest::Remote && allowRemote_);
            log_.append({url, load});
            // Only the first refused remote request of a load raises the signal, so the bar is
            // told once however many pictures were stopped.
            if (kind == TBodyRequest::Remote && !load && !blockedOne_) {
                blockedOne_ = true;
                firstBlocked = true;
            }
        }
        // The decision is applied outside the lock; the lock only guards the shared flags and the
        // log.
        info.block(!load);
        // Queued, so the view's slots run later from its event loop and not inside this request
        // handler.
        if (firstBlocked)
            QMetaObject::invokeMethod(view_, &TMailWebView::RemoteContentBlocked,
                                      Qt::QueuedConnection);
    }

  private:
    // Not owned; the view is the guard's parent.
    TMailWebView* view_;
    // Guards allowRemote_, blockedOne_ and log_, which interceptRequest and the view's calls both
    // use.
    mutable QMutex mutex_;
    bool allowRemote_ = false;
    bool blockedOne_ = false;
    QList<TMailWebView::Request> log_;
};

// The page never goes anywhere by itself: the first load of the message body is the only
// navigation it takes; a link the user activates is handed to the view, every other
// attempt (refresh, form, frame, script) is refused and noted. Permissions are denied.
class TMailPage : public QWebEnginePage {
  public:
    TMailPage(QWebEngineProfile* profile, TMailWebView* view)
        : QWebEnginePage(profile, view), view_(view) {
        // Every feature the page asks for (camera, location and the like) is answered as if the
        // user refused it.
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        // Messages that set no background are drawn on white.
        setBackgroundColor(Qt::white);
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // A clicked link never changes the page; the view passes it on, and the shown message
        // stays.
        if (type == NavigationTypeLinkClicked) {
            view_->HandOnLink(url);
            return false;
        }
        // Only the main frame's own body address, loaded or reloaded, may go through; frames,
        // forms, refreshes and script-driven loads fail this test.
        const bool ownBody = isMainFrame && url.scheme() == QLatin1String(kMessageScheme) &&
                             (type == NavigationTypeTyped || type == NavigationTypeReload);
        // The view's list is written directly here; TMailPage is a friend of TMailWebView.
        if (!ownBody) view_->refusedNavigations_.append(url);
        return ownBody;
    }
    // A link meant for a new window: a page that only catches where it would go.
    QWebEnginePage* createWindow(WebWindowType) override {
        // The returned page is parented to the view; it never shows anything and only reports
        // where the new window would have gone.
        return new TLinkCatcher(profile(), view_);
    }

  private:
    // Catches the first navigation of a new-window request, hands its URL to the view and then
    // deletes itself.
    class TLinkCatcher : public QWebEnginePage {
      public:
        TLinkCatcher(QWebEngineProfile* profile, TMailWebView* view)
            : QWebEnginePage(profile, view), view_(view) {}
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
            view_->HandOnLink(url);
            deleteLater();
            return false;
        }

      private:
        TMailWebView* view_;
    };
    TMailWebView* view_;
};

// Each of the two schemes gets path syntax and the secure flag, so the engine treats the message
// and its "cid:" parts as secure origins.
void RegisterMailSchemes() {
    for (const QByteArray& name : {MessageScheme(), QByteArray(kCidScheme)}) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    // Set after both are registered; MailWebEngineCanStart checks it.
    schemesRegistered = true;
}

// Example: a normal user gets true; root gets true only with QTWEBENGINE_DISABLE_SANDBOX set,
// otherwise false and the explanation in `why`.
bool MailWebEngineCanStart(QString* why) {
    if (!schemesRegistered) return false;
    if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return true;
    // `why` may be null when the caller needs only the answer.
    if (why) {
        *why = QStringLiteral(
            "HTML messages are shown in the simple view: the browser engine does not start for "
            "the root user, because its sandbox cannot run. Start Post Rider as a normal user "
            "to see them as designed.");
    }
    return false;
}

TMailWebView::TMailWebView(QWidget* parent) : QWebEngineView(parent) {
    // The profile is a child of the view and is destroyed only after the destructor's body has
    // deleted the page.
    auto* profile = new QWebEngineProfile(this);  // no storage name: off the record
    LockDown(*profile);
    // One handler serves both schemes; requestStarted tells them apart by the URL's scheme.
    handler_ = new TMessageSchemeHandler(this);
    profile->installUrlSchemeHandler(MessageScheme(), handler_);
    profile->installUrlSchemeHandler(kCidScheme, handler_);
    guard_ = new TRequestGuard(this);
    profile->setUrlRequestInterceptor(guard_);
    setPage(new TMailPage(profile, this));
    // The engine's own context menu is not shown; the view only signals where it was requested.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Shown is emitted after every load, whether or not it succeeded, because the lambda ignores
    // the result.
    connect(page(), &QWebEnginePage::loadFinished, this, [this] { emit Shown(); });
}

TMailWebView::~TMailWebView() {
    // The page must go before its profile.
    delete page();
}

// The handler and guard are filled before load, so the requests of the new address already find
// this message's body, pictures and remote setting.
void TMailWebView::ShowHtml(const QByteArray& html, TInlineImages images, bool allowRemote) {
    handler_->html = html;
    handler_->images = std::move(images);
    guard_->Reset(allowRemote);
    // The refused list belongs to the message shown, so it is emptied along with the request log.
    refusedNavigations_.clear();
    // A new address for every message, so nothing of the one before is reused.
    load(QUrl(QString::fromLatin1(kMessageScheme) + QStringLiteral(":body/") +
              QString::number(++generation_)));
}

// The handler keeps its body and pictures, so only the guard changes: the reload shows the same
// message with remote parts allowed and a fresh request log.
void TMailWebView::AllowRemoteContent() {
    guard_->Reset(true);
    refusedNavigations_.clear();
    load(QUrl(QString::fromLatin1(kMessageScheme) + QStringLiteral(":body/") +
              QString::number(++generation_)));
}

// An empty body with no pictures and remote off, loaded like any other message.
void TMailWebView::Clear() { ShowHtml(QByteArray(), TInlineImages(), false); }

QList<TMailWebView::Request> TMailWebView::Requests() const { return guard_->Log(); }

// Blocks the caller in a local event loop until printFinished arrives; the result is the success
// flag it carries.
bool TMailWebView::PrintTo(QPrinter* printer) {
    QEventLoop loop;
    bool ok = false;
    // The lambda holds `ok` and `loop` by reference; the connection is removed before they go out
    // of scope, so a later printFinished cannot reach them.
    auto done = connect(this, &QWebEngineView::printFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    print(printer);
    loop.exec();
    disconnect(done);
    return ok;
}

// Example: two anchors to the same address showing "Pay" and "now" give the shown text "Pay now";
// with no matching anchor it is empty.
void TMailWebView::HandOnLink(const QUrl& url) {
    // The texts the message shows for this target, read from the page in a world of our
    // own (the message's scripts stay off).
    const QString script = QStringLiteral(
                               "(function(u){var n;try{n=new URL(u).href}catch(e){n=u}"
                               "var t=[];document.querySelectorAll('a[href],area[href]')"
                               ".forEach(function(a){if(a.href===n)t.push(a.innerText||'')});"
                               "return t.join(' ')})(%1)")
                               .arg(QStringLiteral("\"") +
                                    QString::fromLatin1(url.toEncoded())
                                        .replace(QLatin1Char('"'), QStringLiteral("%22")) +
                                    QStringLiteral("\""));
    // The emitted target is the URL's display form, while the script compares against its encoded
    // form.
    const QString target = url.toString();
    // The answer comes later from the engine, so LinkActivated is emitted asynchronously, after
    // HandOnLink has returned.
    page()->runJavaScript(
        script, QWebEngineScript::ApplicationWorld,
        [this, target](const QVariant& shown) { emit LinkActivated(target, shown.toString()); });
}
