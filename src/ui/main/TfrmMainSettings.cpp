// The main window's settings: reading its layout, columns, fonts and switches from the
// options file, the panes the View menu shows and hides, the keys of the list and the
// full-screen view, and the close sequence that saves the layout and closes every mailbox.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "app/AtomicFile.h"
#include "app/ColumnLayout.h"
#include "app/ErrorLog.h"
#include "app/FontSetting.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "store/FolderTree.h"
#include "ui/compose/CompositionWindows.h"
#include "ui/main/MainStatus.h"
#include "ui/main/MainViews.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageView.h"
#include "ui/main/TfrmMain.h"
#include "ui/runs/MailRuns.h"
#include "ui/widgets/UiFonts.h"
#include "ui/widgets/UiText.h"

namespace {

// Default window size when Width or Height is missing from the Positions section; ReadPositions
// also centres the default position with it.
constexpr int kDesignWidth = 1000;
constexpr int kDesignHeight = 700;
// Default splitter pane sizes, used by ReadPositions when a Positions key is missing.
constexpr int kDesignLeftPane = 200;
constexpr int kDesignContactPane = 150;
constexpr int kDesignMessageList = 260;
constexpr int kDesignAttachPane = 50;
// While mail runs are ending, closeEvent tries to close again after this many milliseconds.
constexpr int kRunsEndPollMs = 200;

}  // namespace

// Turns a std::exception from work into a reported error so the caller carries on; closeEvent
// relies on this so one failed save does not stop the rest of the close sequence. Exceptions of
// other types are not caught.
void TfrmMain::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ReportError("The following unhandled exception has happened: " + QuoteFailure(e.what()));
    }
}

// Runs in a fixed order: toolbar state first, then columns and fonts, then panes, window and
// splitter sizes, and the timers last. Panes are set with save false so that reading a stored
// value does not write it back to the options file.
void TfrmMain::ReadSettings() {
    bool found = false;
    // The toolbar state lives in its own file; when that file does not exist the toolbars keep
    // their built-in layout.
    const std::string toolbars = ReadFileIfExists(Locations().MainWndToolbarFile, found);
    if (found) restoreState(QByteArray::fromStdString(toolbars));
    const IniFile ini(Locations().OptionsFile);
    ApplyColumnLayout();
    ApplyFonts();
    SetPaneVisible(0, ReadOption(ini, opt::ContactPaneVisible), false);
    SetPaneVisible(1, ReadOption(ini, opt::MessageHeadersVisible), false);
    SetPaneVisible(2, ReadOption(ini, opt::StatusBarVisible), false);
    ReadPositions(ini);
    status_->SetWorkOffline(ReadOption(ini, opt::WorkOfflineValue), false);
    view_->actShowHeadersMax->setChecked(ReadOption(ini, opt::ShowHeadersWhenMaximized));
    ReadSwitches(ini);
}

// Shared by ReadSettings and ApplyOptions, so a changed option takes effect without a restart. A
// disabled mark-read timer is stopped, but an enabled one is not started here.
void TfrmMain::ReadSwitches(const IniFile& ini) {
    showFullFrom_ = ReadOption(ini, opt::ShowFullFrom);
    messageModel_->SetShowFullFrom(showFullFrom_);
    markReadEnabled_ = ReadOption(ini, opt::MarkMsgRead);
    // The option is in seconds: a value of 5 gives 5000 ms.
    markReadTimer_->setInterval(ReadOption(ini, opt::MarkMsgReadTimeout) * 1000);
    if (!markReadEnabled_) markReadTimer_->stop();
    // The option is in minutes: a value of 10 gives 600000 ms.
    checkMailTimer_->setInterval(ReadOption(ini, opt::VerifyMailInterval) * 60000);
    // Started again, so a new interval counts from now.
    if (ReadOption(ini, opt::VerifyMail)) {
        checkMailTimer_->start();
    } else {
        checkMailTimer_->stop();
    }
}

// Re-reads the options file after the options have changed; fonts are only reapplied when the
// caller says they changed.
void TfrmMain::ApplyOptions(bool fontsChanged) {
    ReadSwitches(IniFile(Locations().OptionsFile));
    status_->ApplyTrayOption();
    if (fontsChanged) ApplyFonts();
}

// Each value comes from the Positions section with a design default. setGeometry runs first
// because the splitter sizes that follow are taken from the new width() and height(); the second
// pane of each pair gets the rest, at least 1.
void TfrmMain::ReadPositions(const IniFile& ini) {
    const auto pos = [&](const char* key, int def) {
        return static_cast<int>(ini.ReadInteger(opt::kPositions, key, def));
    };
    // Default position centres the design size on the primary screen: an available area of 1920 by
    // 1040 at (0,0) gives left 460 and top 170.
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    const int left = pos("Left", screen.x() + (screen.width() - kDesignWidth) / 2);
    const int top = pos("Top", screen.y() + (screen.height() - kDesignHeight) / 2);
    setGeometry(left, top, pos("Width", kDesignWidth), pos("Height", kDesignHeight));
    const int leftWidth = pos("LeftPaneWidth", kDesignLeftPane);
    // Example: width 1000 and LeftPaneWidth 200 give {200, 800}; a stored 1200 gives {1200, 1},
    // since the remainder is never below 1.
    mainSplitter_->setSizes({leftWidth, std::max(1, width() - leftWidth)});
    const int contactHeight = pos("ContactPanePanelHeight", kDesignContactPane);
    leftSplitter_->setSizes({std::max(1, height() - contactHeight), contactHeight});
    const int listHeight = pos("MessageListHeight", kDesignMessageList);
    rightSplitter_->setSizes({listHeight, std::max(1, height() - listHeight)});
    const int attach = pos("AttachPane", kDesignAttachPane);
    view_->AttachmentSplitter()->setSizes({std::max(1, height() - attach), attach});
}

// Without a MessageListColumns section the header keeps its current order, widths and sort. The
// current header states serve as the defaults passed to LoadColumnLayout.
void TfrmMain::ApplyColumnLayout() {
    const IniFile ini(Locations().OptionsFile);
    QHeaderView* header = lstMsgs_->header();
    const std::vector<ColumnState> columns = MessageColumnStates(*header);
    if (!ini.SectionExists(opt::kMessageListColumns)) return;
    const std::vector<ColumnState> loaded =
        LoadColumnLayout(ini, opt::kMessageListColumns, columns);
    // Columns are moved in increasing visual order, so a column placed at position 0 is not
    // shifted by later moves to higher positions. A stored name matching no column is skipped.
    for (size_t visual = 0; visual < loaded.size(); ++visual) {
        int logical = -1;
        for (int c = 0; c < mcColumnCount; ++c) {
            if (loaded[visual].name == MessageColumnName(c)) logical = c;
        }
        if (logical < 0) continue;
        header->moveSection(header->visualIndex(logical), static_cast<int>(visual));
        header->resizeSection(logical, loaded[visual].width);
        header->setSectionHidden(logical, !loaded[visual].visible);
        // The header holds one sort indicator, so if several stored columns have a sort, the last
        // one in visual order wins.
        if (loaded[visual].sort != ColumnSort::None) {
            header->setSortIndicator(logical, loaded[visual].sort == ColumnSort::Down
                                                  ? Qt::DescendingOrder
                                                  : Qt::AscendingOrder);
        }
    }
}

// A missing font section falls back to the window's own font; the main font goes to the folder,
// message and contact lists and the group combo.
void TfrmMain::ApplyFonts() {
    const IniFile ini(Locations().OptionsFile);
    const bool hasMain = ini.SectionExists(opt::kMainWindowFont);
    const QFont mainFont = hasMain ? FontOf(LoadFontSetting(ini, opt::kMainWindowFont)) : font();
    for (QWidget* w :
         std::initializer_list<QWidget*>{lstFolders_, lstMsgs_, lstContacts_, cboContactGroups_}) {
        w->setFont(mainFont);
    }
    const bool hasPreview = ini.SectionExists(opt::kMsgPreviewFont);
    const FontSetting preview = LoadFontSetting(ini, opt::kMsgPreviewFont);
    const QFont bodyFont = hasPreview ? FontOf(preview) : font();
    // The fixed-pitch system family takes the body font's point size, so a 10-point preview font
    // gives a 10-point fixed font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(bodyFont.pointSize());
    // The text colour is the stored preview colour, or the palette's text colour when no preview
    // section exists.
    view_->SetFonts(mainFont, bodyFont, fixed,
                    hasPreview ? ColourOf(preview.color) : palette().color(QPalette::Text));
}

// which selects 0 contact pane, 1 message headers, 2 status bar; both arrays use that order, so
// which must be 0 to 2. The menu check follows on. A failed write is reported rather than thrown,
// so the pane has already changed.
void TfrmMain::SetPaneVisible(int which, bool on, bool save) {
    static const BoolOption* const keys[3] = {&opt::ContactPaneVisible, &opt::MessageHeadersVisible,
                                              &opt::StatusBarVisible};
    QAction* const checks[3] = {mnuContactPane, mnuMessageHeaders, mnuStatusBar};
    if (which == 0) contactPane_->setVisible(on);
    if (which == 1) view_->SetHeadersVisible(on);
    if (which == 2) statusBar()->setVisible(on);
    checks[which]->setChecked(on);
    if (!save) return;
    try {
        WriteOption(*keys[which], on);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The base handler runs first; only a state change that leaves the window minimized reaches
    // status_.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) status_->WindowMinimized();
}

// Enter or Return on the message list toggles the full-screen view when a row has focus and is
// consumed either way. In the full-screen view, Escape leaves it and Alt+Up or Alt+Down steps by
// -1 or +1; other keys go to the base filter.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == lstMsgs_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        if (FocusedRow() >= 0) ToggleFullScreenView();
        return true;
    }
    if (view_->FullScreen()) {
        if (key->key() == Qt::Key_Escape) {
            ToggleFullScreenView();
            return true;
        }
        if (key->modifiers() & Qt::AltModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            FullScreenStep(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Exceptions from reading or writing the options file propagate; closeEvent wraps this call in
// Guarded.
void TfrmMain::SaveColumnLayoutNow() {
    const std::vector<ColumnState> columns = MessageColumnStates(*lstMsgs_->header());
    IniFile ini(Locations().OptionsFile);
    SaveColumnLayout(ini, opt::kMessageListColumns, columns);
    ini.UpdateFile();
}

// Writes the keys ReadPositions reads. normalGeometry is used when valid, so a maximized window
// stores its restored size and position instead of the maximized one.
void TfrmMain::SaveLayout() {
    IniFile ini(Locations().OptionsFile);
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.WriteInteger(opt::kPositions, "Left", g.x());
    ini.WriteInteger(opt::kPositions, "Top", g.y());
    ini.WriteInteger(opt::kPositions, "Height", g.height());
    ini.WriteInteger(opt::kPositions, "Width", g.width());
    ini.WriteInteger(opt::kPositions, "ContactPanePanelHeight", contactPane_->height());
    ini.WriteInteger(opt::kPositions, "LeftPaneWidth", leftPane_->width());
    ini.WriteInteger(opt::kPositions, "MessageListHeight", lstMsgs_->height());
    // QList::value gives 0 when the splitter has fewer than two sections.
    ini.WriteInteger(opt::kPositions, "AttachPane", view_->AttachmentSplitter()->sizes().value(1));
    WriteOption(ini, opt::LastSelectedGroup, ToStd(cboContactGroups_->currentText()));
    WriteOption(ini, opt::ShowHeadersWhenMaximized, view_->actShowHeadersMax->isChecked());
    ini.UpdateFile();
}

// Composition windows are closed first and any cancel stops the close. The rest runs only once the
// mail runs have ended: toolbar state, column layout, leaving the full-screen view, closing the
// mailboxes, saving bolded folders, hiding the tray icon, saving the layout, and emptying the
// trash last when the option is on.
void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!compositions_.CloseAll()) {
        event->ignore();  // a composition window stayed open (Cancel)
        return;
    }
    if (!runs_.EndRunWindows()) {
        // The runs were asked to stop; closing goes on once they are gone.
        event->ignore();
        // close() re-enters closeEvent, so each retry repeats CloseAll and EndRunWindows until the
        // runs report they have ended.
        QTimer::singleShot(kRunsEndPollMs, this, &QWidget::close);
        return;
    }
    try {
        // Written through WriteFileAtomically; a failure is reported and the close continues.
        WriteFileAtomically(Locations().MainWndToolbarFile, saveState().toStdString());
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    Guarded([this] { SaveColumnLayoutNow(); });
    if (view_->FullScreen()) ToggleFullScreenView();
    data_.CloseCurrentMailbox();
    data_.CloseAllMailboxes();
    tree_->SaveBoldedFolders();
    status_->HideTray();
    Guarded([this] { SaveLayout(); });
    if (ReadOption(opt::EmptyTrashOnQuit)) tree_->EmptyTrash();
    event->accept();
}
