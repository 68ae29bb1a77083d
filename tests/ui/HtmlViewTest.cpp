// HTML messages in the browser engine: hostile mail loads and runs nothing, remote content
// comes only with the reader's word, a CSS-laid-out message is drawn as designed, and a
// plain-text message never starts the engine.
#undef QT_NO_CAST_FROM_ASCII  // the hostile cases read best as plain string literals
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest>

#include "personal/RemoteContent.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/main/HtmlBodyPane.h"
#include "ui/main/MailWebView.h"
#include "ui/main/MessageView.h"

namespace {

// Web addresses of the tests stay on this machine even when a case is allowed to load them.
const QString kWeb = QStringLiteral("http://127.0.0.1:9/");

// Builds a minimal HTML record with one body part. The sender address is what the remote-content
// allow list is keyed on.
cPR3Message HtmlRecord(const QString& html, const std::string& from = "news@shop.example") {
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Subject = "s";
    rec.IsHtml = true;
    rec.FromEmail = from;
    rec.Body = {html.toStdString()};
    return rec;
}

// The spy is created before ShowHtml, so a Shown emitted at once is not missed. The result is
// false if no Shown arrives within 15 s.
bool ShowAndWait(TMailWebView& view, const QString& html, bool allowRemote = false) {
    QSignalSpy shown(&view, &TMailWebView::Shown);
    view.ShowHtml(html.toUtf8(), TInlineImages(), allowRemote);
    return shown.wait(15000);
}

// The script runs in the application's isolated world, apart from the page's own scripts. If no
// callback arrives within 5 s, a warning is logged and an invalid QVariant is returned.
QVariant RunOwnScript(TMailWebView& view, const QString& script) {
    QVariant result;
    bool done = false;
    view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 5000)) qWarning("the page did not run the script");
    return result;
}

// Filters the view's request log by outcome: true gives the requests that were let through, false
// those that were stopped.
QStringList Loaded(const TMailWebView& view, bool loaded) {
    QStringList urls;
    for (const auto& r : view.Requests())
        if (r.loaded == loaded) urls << r.url.toString();
    return urls;
}

}  // namespace

class HtmlViewTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row pairs a fragment with the URL it must not load. An empty blocked value means the
    // row is checked only by the title and the loaded-URL rule.
    void hostileMailLoadsAndRunsNothing_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("blocked");  // a request that must be stopped, if any
        const QString w = kWeb;
        // The script cases try to change the title away from "kept", so the test fails if any of
        // them ran.
        QTest::newRow("inline script")
            << QStringLiteral("<script>document.title='ran'</script>") << QString();
        QTest::newRow("script src") << "<script src='" + w + "x.js'></script>" << QString();
        QTest::newRow("event attribute")
            << QStringLiteral("<img src='cid:none' onerror=\"document.title='ran'\">") << QString();
        QTest::newRow("remote img") << "<img src='" + w + "p.png'>" << w + "p.png";
        QTest::newRow("css url") << "<div style='background:url(" + w + "bg.png)'>x</div>"
                                 << w + "bg.png";
        QTest::newRow("css import")
            << "<style>@import url(" + w + "s.css);</style>x" << w + "s.css";
        QTest::newRow("web font") << "<style>@font-face{font-family:f;src:url(" + w +
                                         "f.woff)}body{font-family:f}</style>text"
                                  << w + "f.woff";
        QTest::newRow("iframe") << "<iframe src='" + w + "frame'></iframe>" << w + "frame";
        QTest::newRow("object") << "<object data='" + w + "o.bin' type='image/png'></object>"
                                << w + "o.bin";
        // A local file image must not load either. It is caught by the loaded-URL rule, not by
        // blocked.
        QTest::newRow("file image")
            << QStringLiteral("<img src='file:///usr/share/pixmaps/debian-logo.png'>") << QString();
        QTest::newRow("svg script")
            << QStringLiteral("<svg><script>document.title='ran'</script></svg>") << QString();
        QTest::newRow("tracking pixel")
            << "<img width=1 height=1 src='" + w + "o.gif'>" << w + "o.gif";
    }
    void hostileMailLoadsAndRunsNothing() {
        QFETCH(QString, html);
        QFETCH(QString, blocked);
        TMailWebView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(ShowAndWait(
            view, "<html><head><title>kept</title></head><body>" + html + "</body></html>"));
        // The pause gives late requests and timers time to act before the checks run.
        QTest::qWait(200);
        QCOMPARE(view.page()->title(), QStringLiteral("kept"));
        // Every request that did load must use the message's own scheme or be a cid: part.
        for (const QString& url : Loaded(view, true))
            QVERIFY2(url.startsWith(QLatin1String(kMessageScheme)) || url.startsWith("cid:"),
                     qPrintable(url));
        // Stopped by the guard, or refused as a navigation (frames), or never asked for.
        if (!blocked.isEmpty())
            QVERIFY(Loaded(view, false).contains(blocked) ||
                    view.RefusedNavigations().contains(QUrl(blocked)));
        // No image on the page has decoded any pixels, so no blocked image has drawn anything.
        QCOMPARE(RunOwnScript(view, "Array.from(document.images).every(i => i.naturalWidth == 0)")
                     .toBool(),
                 true);
    }

    // A refresh, a form sent by a script and a script-made navigation never leave the message.
    void thePageNeverNavigatesByItself() {
        TMailWebView view;
        view.show();
        // The page carries a zero-delay refresh to kWeb + "r" and a form that posts to kWeb + "f".
        QVERIFY(ShowAndWait(view, "<meta http-equiv='refresh' content='0;url=" + kWeb +
                                      "r'><form action='" + kWeb +
                                      "f' method='post'><input name='a' value='b'></form>"));
        // Submitting the form from the test's own script stands in for a page script sending it.
        RunOwnScript(view, QStringLiteral("document.forms[0].submit()"));
        QTest::qWait(600);
        // After 600 ms the page still uses the message scheme, and both targets appear among the
        // refused navigations.
        QCOMPARE(view.page()->url().scheme(), QString::fromLatin1(kMessageScheme));
        const QList<QUrl> refused = view.RefusedNavigations();
        QVERIFY(refused.contains(QUrl(kWeb + "f")));
        QVERIFY(refused.contains(QUrl(kWeb + "r")));
        QVERIFY(!Loaded(view, true).join(' ').contains(QLatin1String("127.0.0.1")));
    }

    // The bar offers the web content; "Show for this message" loads exactly the remote
    // pieces and "Always for" keeps the sender for the next message.
    void remoteContentComesOnlyWithTheReadersWord() {
        TempDir dir;
        // The allow list lives in a temporary directory, so senders added by this test stay within
        // it.
        TRemoteContentList remote(dir.file(kRemoteContentFileName));
        ScriptedPrompter prompter;
        TMessageView pane(prompter, nullptr, &remote);
        pane.resize(500, 400);
        pane.show();
        const QString html = "<img src='" + kWeb + "a.png'><div style='background:url(" + kWeb +
                             "b.png)'>text</div><a href='https://shop.example/'>shop</a>";
        pane.ShowMessage(HtmlRecord(html), false);
        TMailWebView* view = pane.HtmlPane()->View();
        QVERIFY(view);
        // An HTML message shows in the web pane and hides the plain-text viewer.
        QVERIFY(!pane.Viewer()->isVisible());
        auto* bar = pane.findChild<QWidget*>(QStringLiteral("RemoteContentBar"));
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 15000);
        // Until the reader chooses, no request to the test host has loaded.
        QVERIFY(Loaded(*view, true).filter(QStringLiteral("127.0.0.1")).isEmpty());

        QSignalSpy shown(view, &TMailWebView::Shown);
        pane.findChild<QPushButton*>(QStringLiteral("btnShowRemoteContent"))->click();
        QVERIFY(shown.wait(15000));
        // The image and the CSS background both load, but the link's target does not. Duplicates
        // are dropped and the list is sorted so the comparison does not depend on how often or in
        // what order each piece was requested.
        QStringList remoteLoaded = Loaded(*view, true).filter(QStringLiteral("127.0.0.1"));
        remoteLoaded.removeDuplicates();
        remoteLoaded.sort();
        QCOMPARE(remoteLoaded, QStringList({kWeb + "a.png", kWeb + "b.png"}));
        // "Show for this message" leaves the sender off the allow list.
        QVERIFY(!remote.Allows("news@shop.example"));

        pane.ShowMessage(HtmlRecord(html), false);
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 15000);
        auto* always = pane.findChild<QPushButton*>(QStringLiteral("btnAlwaysRemoteContent"));
        QCOMPARE(always->text(), QStringLiteral("Always for news@shop.example"));
        always->click();
        // "Always" adds the sender at once, and the message then shows again with its remote
        // content.
        QVERIFY(remote.Allows("news@shop.example"));
        QVERIFY(shown.wait(15000));
        pane.ShowMessage(HtmlRecord(html), false);
        QVERIFY(shown.wait(15000));
        // The third showing needs no click: the two remote pieces load and the bar stays hidden.
        QCOMPARE(Loaded(*view, true).filter(QStringLiteral("127.0.0.1")).size(), 2);
        QVERIFY(!bar->isVisible());
    }

    // A link's click reaches the pane with the text the message shows for it, so a link
    // that shows one place and leads to another is questioned; other schemes go nowhere.
    void aClickedLinkIsQuestionedWhenItsTextMisleads() {
        ScriptedPrompter prompter(PromptAnswer::No);
        TMessageView pane(prompter);
        pane.show();
        QSignalSpy clicked(&pane, &TMessageView::LinkClicked);
        pane.ShowMessage(HtmlRecord(QStringLiteral(
                             "<a href='https://evil.example/login'>https://bank.example/</a><br>"
                             "<a href='javascript:alert(1)'>js</a><br>"
                             "<a href='https://shop.example/' target='_blank'>the shop</a>")),
                         false);
        TMailWebView* view = pane.HtmlPane()->View();
        QSignalSpy shown(view, &TMailWebView::Shown);
        QVERIFY(shown.wait(15000));
        // Each link is clicked 3 px in from its left edge and at half its height. The coordinates
        // are read from the page itself.
        for (int i : {0, 1, 2}) {
            const QStringList xy =
                RunOwnScript(*view,
                             QStringLiteral("(r => Math.round(r.x + 3) + ',' + "
                                            "Math.round(r.y + r.height / 2))(document.links[%1]"
                                            ".getBoundingClientRect())")
                                 .arg(i))
                    .toString()
                    .split(',');
            QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {},
                              QPoint(xy.value(0).toInt(), xy.value(1).toInt()));
            QTest::qWait(300);
        }
        // Only the shop link reaches LinkClicked. The misleading link is questioned and refused
        // with No, and the javascript: link goes nowhere.
        QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, 5000);
        QCOMPARE(clicked[0][0].toString(), QStringLiteral("https://shop.example/"));
        QCOMPARE(prompter.asked.size(), size_t(1));
        // The single question names the real target, evil.example/login, rather than the text the
        // message shows for it.
        QVERIFY(QString::fromStdString(prompter.asked[0]).contains("evil.example/login"));
    }

    // A gradient header with white text and a two-column flex row are drawn as designed.
    void aCssLaidOutMessageIsDrawnAsDesigned() {
        TMailWebView view;
        view.resize(400, 300);
        view.show();
        QVERIFY(ShowAndWait(
            view, QStringLiteral(
                      "<body style='margin:0'><div style='height:100px;color:#fff;font:bold 40px "
                      "sans-serif;background:linear-gradient(#003,#006)'>HEADLINE</div>"
                      "<div style='display:flex;height:100px'><div style='flex:1;background:#"
                      "c00'></div><div style='flex:1;background:#0a0'></div></div></body>")));
        QImage grab;
        // Painting follows the load: wait for the red column to show.
        QTRY_VERIFY_WITH_TIMEOUT(
            (grab = view.grab().toImage(), QColor(grab.pixel(100, 150)).green() < 80), 10000);
        int white = 0;
        // Counts the light pixels in the 300×100 header area. More than 200 of them means the
        // white headline text stands out against the dark gradient.
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 100; ++y)
                if (QColor(grab.pixel(x, y)).lightness() > 200) ++white;
        QVERIFY2(white > 200, "the white headline is visible on its gradient");
        // At x = 390 the header shows only the gradient, whose colours have more blue than red.
        QVERIFY(QColor(grab.pixel(390, 50)).blue() > QColor(grab.pixel(390, 50)).red());
        // Each flex:1 column takes half of the 400 px width: x = 100 lies in the red #c00 column
        // and x = 300 in the green #0a0 column.
        QVERIFY(QColor(grab.pixel(100, 150)).red() > 150);
        QVERIFY(QColor(grab.pixel(300, 150)).green() > 120 &&
                QColor(grab.pixel(300, 150)).red() < 80);
    }

    void aPlainTextMessageNeverStartsTheEngine() {
        ScriptedPrompter prompter;
        TMessageView pane(prompter);
        cPR3Message rec;
        pr3m_Init(rec);
        rec.Body = {"plain <b>text</b>"};
        // The message is shown twice, once with each flag value, and neither call creates the web
        // view.
        pane.ShowMessage(rec, true);
        pane.ShowMessage(rec, false);
        QVERIFY(pane.HtmlPane()->View() == nullptr);
        QVERIFY(pane.Viewer()->toPlainText().contains(QStringLiteral("plain <b>text</b>")));
    }
};

// This file has its own main instead of QTEST_MAIN, so the environment, the schemes and the
// attribute are all set before the QApplication exists.
int main(int argc, char** argv) {
    // The engine's sandbox cannot run as root (as tests do on CI); this test alone turns it off.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Custom URL schemes must be registered with WebEngine before the application object is
    // created.
    RegisterMailSchemes();
    // Qt WebEngine needs AA_ShareOpenGLContexts to be set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    HtmlViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HtmlViewTest.moc"
