// How the composition window looks and where it opens: the body font and the toolbar
// pictures from the options, the first size and place over the main window, a saved
// size, header rows that keep their labels whole, and Tab from the Subject to the body.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/FontSetting.h"
#include "support/ScriptedPrompter.h"
#include "ui/MainWindowFixture.h"
#include "ui/compose/CompositionWindows.h"
#include "ui/compose/TfrmNewMessage.h"

namespace {

// The colour at the middle of an icon drawn at `size`.
QRgb Middle(const QIcon& icon, QSize size) {
    return icon.pixmap(size).toImage().pixel(size.width() / 2, size.height() / 2);
}

QColor PictureColour(int i) { return QColor::fromHsv(i * 40, 255, 200).toRgb(); }

// A strip of `count` pictures side by side, each of one colour.
void WriteStrip(const std::string& file, QSize size, int count) {
    QImage strip(size.width() * count, size.height(), QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        for (int x = 0; x < size.width(); ++x) {
            for (int y = 0; y < size.height(); ++y) {
                strip.setPixelColor(i * size.width() + x, y, PictureColour(i));
            }
        }
    }
    QVERIFY(strip.save(QString::fromStdString(file), "BMP"));
}

}  // namespace

class ComposeLookTest : public QObject, public MainWindowFixture {
    Q_OBJECT
  private:
    ScriptedPrompter prompter_{PromptAnswer::No};

    TfrmNewMessage* OpenNew() {
        Compositions().OpenComposition(cCompositionRequest{});
        const auto open = Compositions().OpenWindows();
        return open.empty() ? nullptr : open.back();
    }
    void OpenMainAt(const QRect& geometry) {
        window_ = std::make_unique<TProgram>(TProgramParts{&prompter_});
        window_->setGeometry(geometry);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    static QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // A main window smaller than the screen, centred on it.
    QRect CentredMain() {
        QRect main(QPoint(), QSize(600, 400).boundedTo(ScreenArea().size()));
        main.moveCenter(ScreenArea().center());
        return main;
    }

  private slots:
    void init() { SetUp(); }
    void cleanup() {
        if (window_) Compositions().CloseAll();
        TearDown();
    }

    void fontAndToolbarPicturesReachWindowsOpenedAfterwards() {
        OpenMainAt(CentredMain());
        TfrmNewMessage* before = OpenNew();
        QVERIFY(before);
        const QFont desktop = before->RichEdit->font();
        auto* toolbar = before->findChild<QToolBar*>(QStringLiteral("CompositionToolbar"));
        const QSize iconSize = toolbar->iconSize();
        const QRgb sendNowBefore = Middle(before->Actions().Action("mnuSendNow")->icon(), iconSize);

        // What the options dialog writes when OK is pressed.
        FontSetting font;
        font.name = "DejaVu Serif";
        font.size = desktop.pointSize() + 9;
        font.bold = true;
        font.color = 0x0000C0;  // red in 0x00BBGGRR
        const std::string strip = dir_->file("glyphs.bmp");
        WriteStrip(strip, iconSize, 10);
        IniFile ini(Locations().OptionsFile);
        SaveFontSetting(ini, opt::kMsgCompFont, font);
        WriteOption(ini, opt::CustomMsgComp, true);
        WriteOption(ini, opt::MsgCompGlyphsFile, strip);
        ini.UpdateFile();

        TfrmNewMessage* after = OpenNew();
        QCOMPARE(after->RichEdit->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(after->RichEdit->font().pointSize(), font.size);
        QVERIFY(after->RichEdit->font().bold());
        QCOMPARE(after->RichEdit->palette().color(QPalette::Text), QColor(0xC0, 0, 0));
        // The header fields take the typeface, not the size.
        QCOMPARE(after->edtSubject->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(after->edtTo->font().pointSize(), before->edtTo->font().pointSize());
        // Send Now, Send Later, Save, Undo, Cut, Copy, Paste, Select all, Attachment,
        // Signatures.
        QCOMPARE(Middle(after->Actions().Action("mnuSendNow")->icon(), iconSize),
                 PictureColour(0).rgb());
        QCOMPARE(Middle(after->Actions().Action("mnuCut")->icon(), iconSize),
                 PictureColour(4).rgb());
        QCOMPARE(Middle(after->tbSignatures->icon(), iconSize), PictureColour(9).rgb());
        // A window already open keeps what it had.
        QCOMPARE(before->RichEdit->font(), desktop);
        QCOMPARE(Middle(before->Actions().Action("mnuSendNow")->icon(), iconSize), sendNowBefore);
    }

    void firstOpensLargeCentredOverTheMainWindowThenAtTheSavedSize() {
        const QRect main = CentredMain();
        OpenMainAt(main);
        TfrmNewMessage* first = OpenNew();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        QCOMPARE(first->size(), QSize(760, 560).boundedTo(ScreenArea().size()));
        QVERIFY(ScreenArea().contains(first->frameGeometry()));
        QVERIFY((first->frameGeometry().center() - window_->frameGeometry().center())
                    .manhattanLength() <= 8);  // within the frame's width

        first->resize(first->minimumWidth() + 40, first->minimumHeight() + 30);
        const QSize chosen = first->size();
        QVERIFY(first->close());  // the size it had is kept for the next one
        TfrmNewMessage* next = OpenNew();
        QCOMPARE(next->size(), chosen);
    }

    void theAccountLabelIsNeverCut() {
        IniFile accounts(Locations().AccountsFile);
        accounts.WriteString("A work account with a long name", "Email",
                             "someone.with.a.rather.long.address@mail.subdomain.example.org");
        accounts.UpdateFile();
        IniFile options(Locations().OptionsFile);
        options.WriteInteger(opt::kMsgComp, "Width", 100);  // narrower than any row
        options.WriteInteger(opt::kMsgComp, "Height", 100);
        options.UpdateFile();
        OpenMainAt(CentredMain());
        TfrmNewMessage* w = OpenNew();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->AccountsList->count(), 1);
        const auto* label = w->pnlAccountSelection->findChild<QLabel*>();
        QVERIFY(label->width() >= label->sizeHint().width());
        QVERIFY(w->AccountsList->geometry().right() < w->pnlAccountSelection->width());
        QVERIFY(w->width() >= 433);
    }

    void tabFromTheSubjectGoesToTheBody() {
        OpenMainAt(CentredMain());
        TfrmNewMessage* w = OpenNew();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        w->edtSubject->setFocus();
        QTRY_VERIFY(w->edtSubject->hasFocus());
        QTest::keyClick(w->edtSubject, Qt::Key_Tab);
        QTRY_VERIFY(w->RichEdit->hasFocus());
        QTest::keyClicks(w->RichEdit, QStringLiteral("Hi"));
        QCOMPARE(w->RichEdit->toPlainText(), QStringLiteral("Hi"));
    }
};

QTEST_MAIN(ComposeLookTest)
#include "ComposeLookTest.moc"
