// The models of the main window and the texts of the message view, without the window.
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include "app/Locations.h"
#include "store/FolderTree.h"
#include "store/IStoreView.h"
#include "store/TDataMain.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"
#include "ui/main/FolderTreeModel.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageText.h"
#include "ui/main/MessageView.h"
#include "ui/main/TfrmBrowseFolders.h"
#include "ui/widgets/TfrmAddItemTemplate.h"
#include "ui/widgets/UiPictures.h"

namespace {

// Builds a message row for the list tests. From is always the name plus " <x@y>" and SendTo is
// always "to@z", so the full-sender and recipient views have known texts to check. Rows are read
// unless the last argument is false.
cMessageRow Row(const char* key, const char* subject, const char* fromName, double date,
                bool read = true) {
    cMessageRow r;
    r.Key = key;
    r.Subject = subject;
    r.FromName = fromName;
    r.From = std::string(fromName) + " <x@y>";
    r.SendTo = "to@z";
    r.Date = date;
    r.IsRead = read;
    return r;
}

// Collects the display text of one column for every top-level row, in row order, so the order a
// sort produces can be compared as a single list.
QStringList Column(const QAbstractItemModel& m, int column) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) out << m.index(r, column).data().toString();
    return out;
}

}  // namespace

class MainModelsTest : public QObject {
    Q_OBJECT
  private slots:
    // The tester watches every signal the model sends during the sorts, removals and inserts
    // below, and fails the test if the model breaks Qt's model rules.
    void messageListSortsStablyAndKeepsPersistentIndexes() {
        TMessageListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Only k4 is unread. Its date of 4 is the largest, and its subject sorts last.
        model.SetRows({Row("k1", "beta", "Bob", 3), Row("k2", "Alpha", "amy", 1),
                       Row("k3", "alpha", "Cid", 2), Row("k4", "gamma", "bob", 4, false)});
        // The persistent index must follow k4 through both sorts: it stays at row 3 after the
        // subject sort, then moves to row 0 after the date sort.
        const QPersistentModelIndex k4(model.index(3, mcSubject));
        model.sort(mcSubject, Qt::AscendingOrder);
        // Case is ignored and equal texts keep their order.
        QCOMPARE(Column(model, mcSubject),
                 QStringList({QStringLiteral("Alpha"), QStringLiteral("alpha"),
                              QStringLiteral("beta"), QStringLiteral("gamma")}));
        QCOMPARE(k4.row(), 3);
        // Descending by date gives k4(4), k1(3), k3(2), k2(1).
        model.sort(mcDateTime, Qt::DescendingOrder);
        QCOMPARE(model.Row(0).Key, std::string("k4"));
        QCOMPARE(model.Row(3).Key, std::string("k2"));
        QCOMPARE(k4.row(), 0);
        QCOMPARE(model.index(0, 0).data(mrUnread).toBool(), true);
        // The unread k4 row is expected to report picture 14.
        QCOMPARE(model.index(0, 0).data(mrPicture).toInt(), 14);
        // Removing rows 0, 2 and 3 (k4, k3 and k2) leaves only k1.
        model.RemoveRowNumbers({0, 2, 3});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.Row(0).Key, std::string("k1"));
        // New rows go where the order puts them, after the rows they tie with.
        QCOMPARE(model.InsertRow(Row("k5", "delta", "Dan", 5)), 0);
        QCOMPARE(model.InsertRow(Row("k6", "epsilon", "Eve", 3)), 2);
        QCOMPARE(model.InsertRow(Row("k7", "zeta", "Zed", 4)), 1);
        // Re-sorting by subject turns [delta, zeta, beta, epsilon] into beta, delta, epsilon,
        // zeta. The new "Delta" then ties with "delta" when case is ignored, so it lands after it
        // at row 2.
        model.sort(mcSubject, Qt::AscendingOrder);
        QCOMPARE(model.InsertRow(Row("k8", "Delta", "Dan", 6)), 2);
        QCOMPARE(
            Column(model, mcSubject),
            QStringList({QStringLiteral("beta"), QStringLiteral("delta"), QStringLiteral("Delta"),
                         QStringLiteral("epsilon"), QStringLiteral("zeta")}));
        // Row 0 is k1 ("beta"). Every other row was built as read, so marking k1 unread makes the
        // count exactly 1.
        model.SetRead(0, false);
        QCOMPARE(model.UnreadCount(), 1);
    }

    // The From column shows the sender name by default, the full From text after SetShowFullFrom,
    // and the recipients (with a "To" header) after SetShowRecipients.
    void secondColumnFollowsTheMailbox() {
        TMessageListModel model;
        model.SetRows({Row("k1", "s", "Ann", 1), Row("k2", "t", "Bo", 0)});
        QCOMPARE(model.headerData(mcFrom, Qt::Horizontal).toString(), QStringLiteral("From"));
        // A date that could not be read (stored as 0) shows as no date at all.
        QVERIFY(!model.index(0, mcDateTime).data().toString().isEmpty());
        QCOMPARE(model.index(1, mcDateTime).data().toString(), QString());
        QCOMPARE(model.index(0, mcFrom).data().toString(), QStringLiteral("Ann"));
        model.SetShowFullFrom(true);
        QCOMPARE(model.index(0, mcFrom).data().toString(), QStringLiteral("Ann <x@y>"));
        model.SetShowRecipients(true);
        QCOMPARE(model.headerData(mcFrom, Qt::Horizontal).toString(), QStringLiteral("To"));
        QCOMPARE(model.index(0, mcFrom).data().toString(), QStringLiteral("to@z"));
        // Both indexes lie in row 0, so the key appears once, ended by a newline. The drag payload
        // holds one key per row, not one per cell.
        std::unique_ptr<QMimeData> mime(model.mimeData({model.index(0, 0), model.index(0, 1)}));
        QCOMPARE(mime->data(QString::fromLatin1(kMessageKeysMime)), QByteArray("k1\n"));
    }

    void folderTreeModelFollowsTheTree() {
        // The sink gathers any error messages raised while the tree reads and writes files in the
        // temporary directory.
        TempDir dir;
        CollectingErrorSink sink;
        const std::string mail = dir.file("mail");
        // The Old.FLD directory exists before the tree is built, so it is picked up as a folder
        // next to the default mailboxes.
        QVERIFY(ForceDirectories(mail + "/Old.FLD"));
        TDataMain data;
        TFolderTree tree(mail, dir.file("options.ini"), data);
        TFolderTreeModel model(tree);
        // Forwards the tree's change notifications to the model's begin, end and node-changed
        // calls. This keeps the model's rows in step while the tree is rebuilt, and the tester
        // checks that.
        struct Bridge : IStoreView {
            TFolderTreeModel* m;
            void TreeAboutToChange() override { m->BeginChange(); }
            void TreeChanged() override { m->EndChange(); }
            void NodeChanged(TFolderNode& n) override { m->NodeChanged(n); }
        } bridge;
        bridge.m = &model;
        // The view is set before CreateDefaultMailboxes, so that rebuild already goes through the
        // model's begin and end calls.
        tree.SetView(&bridge);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        tree.CreateDefaultMailboxes();
        const QModelIndex root = model.index(0, 0);
        QCOMPARE(root.data().toString(), QStringLiteral("Post Rider Mail"));
        QCOMPARE(model.rowCount(root), 6);  // five special mailboxes and the folder
        QCOMPARE(model.index(0, 0, root).data().toString(), QStringLiteral("Inbox"));
        // Special mailboxes cannot be renamed in place, but the folder at row 5 can.
        QVERIFY(!(model.flags(model.index(0, 0, root)) & Qt::ItemIsEditable));
        const QModelIndex old = model.index(5, 0, root);
        QVERIFY(model.flags(old) & Qt::ItemIsEditable);
        TFolderNode* work = tree.AddMailbox(*TFolderTreeModel::NodeOf(old), "Work");
        QVERIFY(work);
        const QModelIndex workIndex = model.IndexOf(work);
        QCOMPARE(workIndex.parent(), model.index(5, 0, root));
        QVERIFY(model.flags(workIndex) & Qt::ItemIsDragEnabled);
        // Raising Work's unread count by 2 goes through NodeChanged, and the model then reports
        // the node as bold.
        tree.AdjustUnreadCount(*work, 2);
        QCOMPARE(workIndex.data(frBold).toBool(), true);
        // Renaming through the model also renames the mailbox file on disk, inside its folder's
        // directory.
        QVERIFY(model.setData(workIndex, QStringLiteral("Jobs")));
        QCOMPARE(model.IndexOf(work).data().toString(), QStringLiteral("Jobs"));
        QVERIFY(QFile::exists(QString::fromStdString(mail + "/Old.FLD/Jobs.prm")));
        QVERIFY(!model.setData(model.index(0, 0, root), QStringLiteral("Renamed")));
        // Detaches the bridge, which is destroyed before the tree, so the tree no longer holds a
        // pointer to it.
        tree.SetView(nullptr);
    }

    void browserOffersOnlyOtherMailboxesAndPromptAcceptsAnyText() {
        TempDir dir;
        CollectingErrorSink sink;
        const std::string mail = dir.file("mail");
        QVERIFY(ForceDirectories(mail + "/Old.FLD"));
        TDataMain data;
        TFolderTree tree(mail, dir.file("options.ini"), data);
        tree.CreateDefaultMailboxes();
        TFolderTreeModel model(tree);
        const std::string inbox = tree.SpecialNode(npInbox)->Info.Path;
        // The inbox path passed in is the mailbox that must not be offered as a choice.
        TfrmBrowseFolders browser(model, inbox);
        QVERIFY(!browser.btnOK->isEnabled());  // the root is focused first
        const QModelIndex root = model.index(0, 0);
        // Row 0 is the excluded Inbox, row 1 is Unsent and row 5 is the folder. OK turns on only
        // for a mailbox that is not excluded.
        const struct {
            int row;
            bool enabled;
        } cases[] = {
            {0, false} /* excluded Inbox */, {1, true} /* Unsent */, {5, false} /* folder */};
        for (const auto& c : cases) {
            browser.lstFolders->setCurrentIndex(model.index(c.row, 0, root));
            QCOMPARE(browser.btnOK->isEnabled(), c.enabled);
        }
        browser.lstFolders->setCurrentIndex(model.index(1, 0, root));
        QCOMPARE(browser.ChosenPath(), tree.SpecialNode(npUnsent)->Info.Path);

        // The name prompt enables OK for any non-empty text, blanks included, and disables it
        // again once the text is empty.
        TfrmAddMailbox prompt;
        QVERIFY(!prompt.btnOK->isEnabled());
        QTest::keyClicks(prompt.edtName, QStringLiteral("  "));
        QVERIFY(prompt.btnOK->isEnabled());
        prompt.edtName->clear();
        QVERIFY(!prompt.btnOK->isEnabled());
    }

    // Each row gives input lines and the lines expected after the leading "<html>" and "<body>".
    // Every line after the first starts with "<br>". Leading blanks become "&nbsp;". Each link's
    // href begins on a new line after "<a". Lower-case http or https addresses are linked. The
    // link stops before a trailing full stop, a comma or a quote. The text outside links is
    // escaped.
    void plainTextBecomesEscapedHtmlWithLinks_data() {
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QStringList>("out");
        const auto L = [](std::initializer_list<const char*> l) {
            QStringList s;
            for (const char* c : l) s << QString::fromUtf8(c);
            return s;
        };
        QTest::newRow("blanks") << L({"  hi", "   "})
                                << L({"&nbsp;&nbsp;hi", "<br>&nbsp;&nbsp;&nbsp;"});
        QTest::newRow("link") << L({"x", "see http://a.b/c more"})
                              << L({"x",
                                    "<br>see <a\r\nhref=\"http://a.b/c\">http://a.b/c</a> more"});
        QTest::newRow("https, full stop left out")
            << L({"go https://a.b/x."})
            << L({"go <a\r\nhref=\"https://a.b/x\">https://a.b/x</a>."});
        QTest::newRow("every address, capitals not")
            << L({"HTTP://no http://a http://b, end"})
            << L({"HTTP://no <a\r\nhref=\"http://a\">http://a</a> "
                  "<a\r\nhref=\"http://b\">http://b</a>, end"});
        QTest::newRow("markup escaped")
            << L({"<b>&</b>", "http://x\"><script>"})
            << L({"&lt;b&gt;&amp;&lt;/b&gt;",
                  "<br><a\r\nhref=\"http://x\">http://x</a>&quot;&gt;&lt;script&gt;"});
        QTest::newRow("empty line") << L({"a", ""}) << L({"a", "<br>"});
    }
    // The expected output is exactly "<html>", "<body>" and the converted lines, with no closing
    // tags after them.
    void plainTextBecomesEscapedHtmlWithLinks() {
        QFETCH(QStringList, in);
        QFETCH(QStringList, out);
        TLineList lines;
        for (const QString& s : in) lines.push_back(s.toStdString());
        const TLineList html = PlainTextToHtml(lines);
        QStringList got;
        for (const std::string& s : html) got << QString::fromStdString(s);
        QCOMPARE(got, QStringList({QStringLiteral("<html>"), QStringLiteral("<body>")}) + out);
    }

    void wrappingBreaksAtTheFirstBlankFromColumn76() {
        std::string longLine;
        while (longLine.size() < 200) longLine += "word" + std::to_string(longLine.size()) + " ";
        const TLineList wrapped = WrapBodyText({longLine, "", "short"});
        QVERIFY(wrapped.size() >= 4);
        // Every line except the last three must reach at least 75 characters and hold no newline.
        // The last three are the tail of the long line, the empty line and "short".
        for (size_t i = 0; i + 3 < wrapped.size(); ++i) {
            QVERIFY(wrapped[i].size() >= 75);
            QVERIFY(wrapped[i].find('\n') == std::string::npos);
        }
        QCOMPARE(wrapped[wrapped.size() - 2], std::string(""));
        QCOMPARE(wrapped.back(), std::string("short"));
        // Joining the pieces with single blanks must reproduce the start of the long line. This
        // shows each break uses up exactly one blank and loses no text.
        std::string joined;
        for (const std::string& w : wrapped) joined += w + " ";
        QVERIFY(joined.find(longLine.substr(0, 150)) == 0);
        QVERIFY(WrapBodyText({}).empty());
    }

    void namesLinksAndRiskyFiles() {
        // The colon, slash and question mark are dropped from the subject while its blanks stay.
        QCOMPARE(ProposedFileName("Re: a/b?"), std::string("Re ab"));
        // Scheme checks ignore case. http(s), mailto and ftp may be followed. file and javascript
        // may not.
        QVERIFY(IsFollowableLink("HTTPS://x"));
        QVERIFY(IsFollowableLink("mailto:a@b"));
        QVERIFY(IsFollowableLink("ftp://x"));
        QVERIFY(!IsFollowableLink("file:///etc/passwd"));
        QVERIFY(!IsFollowableLink("javascript:alert(1)"));
        // Extensions are matched regardless of case, and a file with no extension counts as risky.
        QVERIFY(IsRiskyAttachment("/a/run.desktop"));
        QVERIFY(IsRiskyAttachment("/a/x.SH"));
        QVERIFY(IsRiskyAttachment("/a/noext"));
        QVERIFY(!IsRiskyAttachment("/a/report.pdf"));
    }

    // The viewer refuses local files (as a file URL or a bare path) and network addresses, even
    // loopback, for both images and style sheets. It accepts an inline data URL.
    void viewerLoadsNothingFromOutside() {
        THtmlViewer viewer;
        QVERIFY(!viewer
                     .loadResource(QTextDocument::ImageResource,
                                   QUrl(QStringLiteral("file:///etc/hostname")))
                     .isValid());
        QVERIFY(!viewer
                     .loadResource(QTextDocument::ImageResource,
                                   QUrl(QStringLiteral("http://127.0.0.1/x.png")))
                     .isValid());
        QVERIFY(!viewer
                     .loadResource(QTextDocument::StyleSheetResource,
                                   QUrl(QStringLiteral("/etc/hostname")))
                     .isValid());
        const QString pixel = QStringLiteral(
            "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
            "+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
        QVERIFY(viewer.loadResource(QTextDocument::ImageResource, QUrl(pixel)).isValid());
    }

    void toolbarBitmapIsCutIntoPicturesWithFuchsiaClear() {
        TempDir dir;
        CollectingErrorSink sink;
        // A strip 40 pixels wide holds two whole 16-pixel pictures and 8 pixels left over. Those
        // spare columns give no third picture.
        QImage strip(40, 16, QImage::Format_RGB32);  // two pictures and a stub
        strip.fill(QColor(0xFF, 0x00, 0xFF));
        strip.setPixel(3, 3, qRgb(0xC0, 0, 0));
        for (int y = 0; y < 16; ++y) {
            for (int x = 16; x < 32; ++x) strip.setPixel(x, y, qRgb(0, 0, 0xC0));
        }
        const std::string file = dir.file("glyphs.bmp");
        QVERIFY(strip.save(QString::fromStdString(file), "BMP"));
        const std::vector<QPixmap> pictures = LoadToolbarBitmap(file, QSize(16, 16));
        QCOMPARE(pictures.size(), size_t(2));
        const QImage first = pictures[0].toImage();
        // Fuchsia pixels turn fully transparent, while other colours keep their values.
        QCOMPARE(qAlpha(first.pixel(0, 0)), 0);
        QCOMPARE(first.pixel(3, 3), qRgb(0xC0, 0, 0));
        QCOMPARE(pictures[1].toImage().pixel(5, 5), qRgb(0, 0, 0xC0));
        // A missing file yields no pictures and reports no error. An unreadable file yields none
        // and reports exactly one message that names the file.
        QVERIFY(LoadToolbarBitmap(dir.file("missing.bmp"), QSize(16, 16)).empty());
        QCOMPARE(sink.texts.size(), size_t(0));
        WriteTestFile(dir.file("broken.bmp"), "BM not a bitmap");
        QVERIFY(LoadToolbarBitmap(dir.file("broken.bmp"), QSize(16, 16)).empty());
        QCOMPARE(sink.texts.size(), size_t(1));
        QVERIFY(QString::fromStdString(sink.texts[0])
                    .endsWith(QStringLiteral("' has occured while loading a bitmap into an "
                                             "imagelist from '") +
                              QString::fromStdString(dir.file("broken.bmp")) + QLatin1Char('\'')));
    }
};

QTEST_MAIN(MainModelsTest)
#include "MainModelsTest.moc"
