// The reading pane as a reader meets it: long header values, attachment rows, pictures of
// the message's own parts, links that show one place and lead to another, 8-bit text.
#include <sys/stat.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTextBlock>
#include <QToolTip>
#include <QtTest>

#include "app/AtomicFile.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "support/CollectingErrorSink.h"
#include "support/ScriptedPrompter.h"
#include "support/StandInOpener.h"
#include "support/TempDir.h"
#include "ui/main/MessageView.h"
#include "ui/widgets/UiText.h"

namespace {

cPR3Message HtmlRecord(const std::string& html) {
    // pr3m_Init sets the record's fields first; the fragment is then wrapped in a minimal HTML
    // document and flagged as HTML.
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Subject = "s";
    rec.IsHtml = true;
    rec.Body = {"<html><body>", html, "</body></html>"};
    return rec;
}

// A point inside the first link of the viewer's text that reads `shown`.
QPoint PointInLink(THtmlViewer& viewer, const QString& shown) {
    // find returns the first match as a selection; two characters past its start lies inside the
    // anchor, and the centre of that position's cursor rectangle is a point within the link.
    QTextCursor cursor = viewer.document()->find(shown);
    cursor.setPosition(cursor.selectionStart() + 2);
    return viewer.cursorRect(cursor).center();
}

}  // namespace

class ReadingPaneTest : public QObject {
    Q_OBJECT
  private slots:
    // A long subject or recipient list used to set the pane's least width, so the splitter
    // took the room from the folder pane.
    void longHeaderValuesNeverWidenThePane() {
        ScriptedPrompter prompter;
        TMessageView view(prompter);
        view.resize(500, 400);
        view.show();
        cPR3Message rec;
        pr3m_Init(rec);
        rec.Subject = "short";
        view.ShowMessage(rec, true);
        // The least width with a short subject is the baseline that the long values must not
        // change.
        const int leastWidth = view.minimumSizeHint().width();

        std::string many;
        // 200 comma-separated addresses, far wider than the 500-pixel pane.
        for (int i = 0; i < 200; ++i) many += "reader" + std::to_string(i) + "@example.org, ";
        rec.Subject = std::string(3000, 'S');
        rec.SendTo = many;
        view.ShowMessage(rec, true);
        QCOMPARE(view.minimumSizeHint().width(), leastWidth);
        QVERIFY(leastWidth < 300);
        // The subject text itself is kept whole; only how it is displayed is constrained.
        QCOMPARE(view.SubjectText(), QString(3000, QLatin1Char('S')));
        auto* to = view.findChild<QLabel*>(QStringLiteral("lnlPnlHeaders_To"));
        // The To label is cut to under 200 characters ending in an ellipsis (U+2026), and the full
        // list moves into its tooltip.
        QVERIFY(to->text().size() < 200);
        QVERIFY(to->text().endsWith(QChar(0x2026)));
        QCOMPARE(to->toolTip(), ToQ(many));

        rec.SendTo = "bob@example.org";
        rec.FromName = "Sender";
        view.ShowMessage(rec, true);
        // A value that fits is shown whole and the earlier tooltip is cleared, so tooltips do not
        // carry over between messages.
        QCOMPARE(to->text(), QStringLiteral("bob@example.org"));
        QVERIFY(to->toolTip().isEmpty());
        // A short value on a wide pane shows whole once the layout has settled.
        QCoreApplication::processEvents();
        auto* from = view.findChild<QLabel*>(QStringLiteral("lnlPnlHeaders_From"));
        QCOMPARE(from->text(), QStringLiteral("Sender"));
    }

    void attachmentRowsShowFileNames() {
        ScriptedPrompter prompter;
        TMessageView view(prompter);
        cPR3Message rec;
        pr3m_Init(rec);
        rec.HasAttachments = true;
        rec.Attachments = {"/home/ann/mail/Attachments/report (1).pdf", "/tmp/a/b.txt"};
        view.ShowMessage(rec, false);
        QListWidget* list = view.AttachmentList();
        QCOMPARE(list->count(), 2);
        // A row shows only the last path component, keeps the full path in Qt::UserRole, and shows
        // it as its tooltip.
        QCOMPARE(list->item(0)->text(), QStringLiteral("report (1).pdf"));
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(),
                 QStringLiteral("/home/ann/mail/Attachments/report (1).pdf"));
        QCOMPARE(list->item(1)->toolTip(), QStringLiteral("/tmp/a/b.txt"));
    }

    // An attachment goes to the desktop's opener; when nothing can open it, the reader is
    // told so instead of nothing happening.
    void anAttachmentNoProgramCanOpenIsSaidSo() {
        TempDir dir;
        const std::string file = dir.file("plan.xyz");
        WriteTestFile(file, "data");
        StandInOpener opener;
        const struct {
            const char* opener;  // the body of a stand-in xdg-open
            int reports;
        } cases[] = {{"printf '%s' \"$1\" > ", 0}, {"exit 3", 1}, {"exit 4", 1}};
        for (const auto& c : cases) {
            const std::string opened = dir.file("opened");
            // Removed so a file left by an earlier case cannot satisfy this case's check.
            std::remove(opened.c_str());
            std::string body = c.opener;
            if (c.reports == 0) body += opened;
            opener.Runs(body);
            CollectingErrorSink sink;
            ScriptedPrompter prompter;
            TMessageView view(prompter);
            cPR3Message rec;
            pr3m_Init(rec);
            rec.HasAttachments = true;
            rec.Attachments = {file};
            view.ShowMessage(rec, false);
            QListWidget* list = view.AttachmentList();
            list->setCurrentRow(0);
            // The double-click signal is emitted directly rather than simulated with the mouse.
            emit list->itemDoubleClicked(list->item(0));
            if (c.reports == 0) {
                QTRY_VERIFY(FileExists(opened));
                QCOMPARE(ReadWholeFile(opened), file);
                // Waits after the open so that a late report would still fail the empty check.
                QTest::qWait(100);
                QVERIFY(sink.texts.empty());
            } else {
                QTRY_COMPARE(sink.texts.size(), size_t(1));
                QVERIFY2(sink.texts[0].find("No program to open 'plan.xyz'") == 0,
                         sink.texts[0].c_str());
            }
        }
    }

    // Pictures of the message's own parts show; nothing else is fetched.
    void ownPicturesShowRemoteOnesStayBlocked() {
        TempDir dir;
        QImage picture(7, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const std::string path = dir.file("_cosa_");  // a nameless part keeps no extension
        QVERIFY(picture.save(QString::fromStdString(path), "PNG"));
        cPR3Message rec =
            HtmlRecord("<img src=\"cid:part1@host\"><img src=\"http://127.0.0.1:9/remote.png\">");
        rec.HasAttachments = true;
        rec.Attachments = {path};
        ScriptedPrompter prompter;
        TMessageView view(prompter);
        view.ShowMessage(rec, true);
        THtmlViewer* viewer = view.Viewer();
        // The cid: reference resolves to the message's own attachment and loads as the 7 by 3
        // picture; the remote URL and an unknown cid both yield an invalid QVariant.
        const QVariant own = viewer->loadResource(QTextDocument::ImageResource,
                                                  QUrl(QStringLiteral("cid:part1@host")));
        QCOMPARE(own.value<QImage>().size(), QSize(7, 3));
        QVERIFY(!viewer
                     ->loadResource(QTextDocument::ImageResource,
                                    QUrl(QStringLiteral("http://127.0.0.1:9/remote.png")))
                     .isValid());
        QVERIFY(!viewer
                     ->loadResource(QTextDocument::ImageResource,
                                    QUrl(QStringLiteral("cid:other@host")))
                     .isValid());
        // The next message's references are its own: the earlier parts are not offered.
        view.ShowMessage(HtmlRecord("<img src=\"cid:part1@host\">"), true);
        QVERIFY(!viewer
                     ->loadResource(QTextDocument::ImageResource,
                                    QUrl(QStringLiteral("cid:part1@host")))
                     .isValid());
    }

    void misleadingLinkShowsTargetAndAsks() {
        ScriptedPrompter prompter;
        TMessageView view(prompter);
        view.resize(600, 400);
        view.show();
        // Waiting until the window is exposed gives valid cursor rectangles and click coordinates.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.ShowMessage(
            HtmlRecord(
                "<p><a href=\"https://evil.example/login\">https://bank.example/login</a></p>"
                "<p><a href=\"https://bank.example/offers\">www.bank.example</a></p>"
                "<p><a href=\"https://evil.example/x\">Read <b>more</b></a></p>"),
            true);
        THtmlViewer* viewer = view.Viewer();
        QSignalSpy clicked(&view, &TMessageView::LinkClicked);
        const struct {
            const char* shown;
            PromptAnswer answer;
            bool asked, followed;
        } cases[] = {
            {"https://bank.example/login", PromptAnswer::No, true, false},
            {"https://bank.example/login", PromptAnswer::Yes, true, true},
            {"www.bank.example", PromptAnswer::No, false, true},
            {"Read more", PromptAnswer::No, false, true},
        };
        for (const auto& c : cases) {
            prompter.asked.clear();
            prompter.answers = {c.answer};
            clicked.clear();
            // Only the first four characters are searched, so the search stays within one text
            // fragment even when the link text spans bold markup, as "Read more" does.
            const QPoint at = PointInLink(*viewer, QString::fromLatin1(c.shown).left(4));
            QVERIFY(!viewer->anchorAt(at).isEmpty());
            QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(prompter.asked.size(), c.asked ? size_t(1) : size_t(0));
            QCOMPARE(clicked.size(), c.followed ? 1 : 0);
            if (c.asked) {
                // The question names the link's real target.
                QVERIFY(prompter.asked[0].find("leads to https://evil.example/login") !=
                        std::string::npos);
            }
        }
        // Hovering tells the real target.
        emit viewer->highlighted(QUrl(QStringLiteral("https://evil.example/login")));
        // A highlighted signal sets the tooltip to the URL it carries.
        QCOMPARE(QToolTip::text(), QStringLiteral("https://evil.example/login"));
    }

    void linkTextJoinsPiecesOfOneLink() {
        THtmlViewer viewer;
        viewer.setHtml(QStringLiteral(
            "go <a href=\"https://a.example/\">www.<b>b</b>.example</a> now <a href=\"x\">y</a>"));
        // One character past the start of "www" lies inside the anchor; LinkTextAt joins the
        // link's fragments across the bold part.
        const int inside = viewer.document()->find(QStringLiteral("www")).selectionStart() + 1;
        QCOMPARE(viewer.LinkTextAt(inside), QStringLiteral("www.b.example"));
        // Position 1 lies in the leading "go", outside any link, so the result is empty.
        QCOMPARE(viewer.LinkTextAt(1), QString());
    }

    // Records and settings written by 8-bit programs hold Windows-1252.
    void eightBitTextShowsAsWindows1252() {
        // Bytes that do not form valid UTF-8 are read as Windows-1252, while text that is already
        // valid UTF-8 passes through unchanged.
        QCOMPARE(ToQ("Caf\xE9 \x93x\x94"),
                 QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D"));
        QCOMPARE(ToQ("d\xC3\xA9j\xC3\xA0"), QString::fromUtf8("d\xC3\xA9j\xC3\xA0"));
        ScriptedPrompter prompter;
        TMessageView view(prompter);
        cPR3Message rec;
        pr3m_Init(rec);
        // The same reading applies to the subject and to a plain-text body shown in the pane.
        rec.Subject = "R\xE9sum\xE9";
        rec.Body = {"na\xEFve"};
        view.ShowMessage(rec, false);
        QCOMPARE(view.SubjectText(), QString::fromUtf8("R\xC3\xA9sum\xC3\xA9"));
        QVERIFY(view.Viewer()->toPlainText().contains(QString::fromUtf8("na\xC3\xAFve")));
    }
};

QTEST_MAIN(ReadingPaneTest)
#include "ReadingPaneTest.moc"
