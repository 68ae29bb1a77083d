// The composition window's look from the options: the body font, the toolbar pictures,
// and the size and place it opens with.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolBar>
#include <algorithm>

#include "app/FontSetting.h"
#include "app/IniFile.h"
#include "app/Options.h"
#include "ui/compose/CompositionHost.h"
#include "ui/compose/TfrmNewMessage.h"
#include "ui/widgets/UiFonts.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/WindowPlacement.h"

namespace {

// The size a window opens with before the user has sized one.
constexpr QSize kFirstSize(760, 560);

}  // namespace

void TfrmNewMessage::ApplyFont(const IniFile& ini) {
    // Without a font of its own the window keeps the desktop's.
    if (!ini.SectionExists(opt::kMsgCompFont)) return;
    const FontSetting setting = LoadFontSetting(ini, opt::kMsgCompFont);
    RichEdit->setFont(FontOf(setting));
    QPalette palette = RichEdit->palette();
    palette.setColor(QPalette::Text, ColourOf(setting.color));
    RichEdit->setPalette(palette);
    // The header fields take the typeface only and keep their size.
    for (QLineEdit* edit : {edtTo, edtCC, edtBCC, edtSubject}) {
        QFont font = edit->font();
        font.setFamily(ToQ(setting.name));
        edit->setFont(font);
    }
}

void TfrmNewMessage::ApplyToolbarPictures() {
    if (!ReadOption(opt::CustomMsgComp)) return;
    if (auto* toolbar = findChild<QToolBar*>(QStringLiteral("CompositionToolbar"))) {
        ApplyToolbarBitmap(*toolbar, ReadOption(opt::MsgCompGlyphsFile));
    }
}

void TfrmNewMessage::PlaceWindow(const IniFile& ini) {
    // Never narrower than the header rows need, so no label is cut.
    setMinimumSize(minimumSizeHint().expandedTo(minimumSize()));
    const bool saved =
        ini.ValueExists(opt::kMsgComp, "Width") && ini.ValueExists(opt::kMsgComp, "Height");
    QSize size = saved ? QSize(static_cast<int>(ini.ReadInteger(opt::kMsgComp, "Width", 0)),
                               static_cast<int>(ini.ReadInteger(opt::kMsgComp, "Height", 0)))
                       : kFirstSize;
    QWidget* main = host_.CentreOver();
    const QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), size);
    size = size.boundedTo(area.size()).expandedTo(minimumSize());
    resize(size);
    // Centred over the main window (over the screen without one), and kept on the screen.
    QRect frame(QPoint(), size);
    frame.moveCenter(main ? main->frameGeometry().center() : area.center());
    move(KeptInside(frame, area).topLeft());
}
