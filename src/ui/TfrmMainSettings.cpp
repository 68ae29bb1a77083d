// The main window's status bar, tray icon, offline mode, hang-up strip, pane visibility,
// and the close sequence that saves the layout and closes every mailbox.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include "app/AtomicFile.h"
#include "app/ColumnLayout.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "personal/cAccounts.h"
#include "store/FolderTree.h"
#include "ui/MainViews.h"
#include "ui/MessageListModel.h"
#include "ui/MessageView.h"
#include "ui/TfrmMain.h"
#include "ui/UiPictures.h"
#include "ui/UiText.h"

namespace {

// Fixed pixel widths of status panels 0 to 2, indexed by panel number. Panel 3 has no entry,
// because it is added with stretch and takes the rest of the status bar.
constexpr int kPanelWidths[3] = {200, 150, 24};

}  // namespace

// Runs `work` and turns any std::exception it throws into an error report, so one failing save
// step in closeEvent does not stop the steps after it. Exceptions not derived from std::exception
// still propagate.
void TfrmMain::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ReportError("The following unhandled exception has happened: " + QuoteFailure(e.what()));
    }
}

// Builds the four labels in panels_ and lays them out. Panel 0 sits in a fixed-width row after the
// fetch picture, panels 1 and 2 get fixed widths, and panel 3 stretches. It must run before
// SetFetchStatus, SetSendStatus or SetWorkOffline, which dereference panels_ and fetchPicture_.
void TfrmMain::BuildStatusBar() {
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The window filters these labels' events, which is how eventFilter learns which panel was
        // double-clicked.
        panels_[i]->installEventFilter(this);
    }
    // Panel 0 shows the fetch picture at its left while it has a text.
    auto* fetchPanel = new QWidget(this);
    fetchPanel->setFixedWidth(kPanelWidths[0]);
    auto* fetchRow = new QHBoxLayout(fetchPanel);
    fetchRow->setContentsMargins(1, 0, 0, 0);
    fetchRow->setSpacing(3);
    fetchPicture_ = new QLabel(fetchPanel);
    fetchPicture_->setPixmap(SmallPicture(27).pixmap(16, 16));
    fetchPicture_->hide();
    fetchRow->addWidget(fetchPicture_);
    // Stretch 1 gives the label whatever the 200-pixel row leaves after the 16-pixel picture, the
    // 3-pixel spacing and the 1-pixel left margin.
    fetchRow->addWidget(panels_[0], 1);
    statusBar()->addWidget(fetchPanel);
    for (int i = 1; i < 3; ++i) {
        panels_[i]->setFixedWidth(kPanelWidths[i]);
        statusBar()->addWidget(panels_[i]);
    }
    statusBar()->addWidget(panels_[3], 1);
    panels_[2]->setAlignment(Qt::AlignCenter);
}

// Empty text hides the picture, so an idle panel 0 shows nothing at all. The tooltip repeats the
// text because the fixed panel width can clip a long status.
void TfrmMain::SetFetchStatus(const QString& text) {
    fetchPicture_->setVisible(!text.isEmpty());
    panels_[0]->setText(text);
    panels_[0]->setToolTip(text);
}

void TfrmMain::SetSendStatus(const QString& text) { panels_[1]->setText(text); }

// With save true the choice is written to the options. A failed write is only reported, and
// workOffline_ and panel 2 still change. With updateMenu false the check on mnuWorkOffline is left
// as it is.
void TfrmMain::SetWorkOffline(bool value, bool save, bool updateMenu) {
    if (save) {
        try {
            WriteOption(opt::WorkOfflineValue, value);
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
    }
    workOffline_ = value;
    // Panel 2 shows picture 33 while offline and picture 32 while online, as 16 by 16 pixmaps.
    panels_[2]->setPixmap(SmallPicture(value ? 33 : 32).pixmap(16, 16));
    panels_[2]->setToolTip(value ? QStringLiteral("Working offline") : QStringLiteral("Online"));
    if (updateMenu) mnuWorkOffline->setChecked(value);
}

// Any answer but Yes, including closing the box, returns false and leaves the mode unchanged. On
// Yes the online mode is saved, the menu check is updated and true is returned.
bool TfrmMain::PromptGoOnline() {
    if (QMessageBox::question(this, QStringLiteral("Working offline"),
                              QStringLiteral("You are now working offline. To send or receive "
                                             "mail, you will need to return to online mode. "
                                             "Would you like to do so now?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return false;
    }
    SetWorkOffline(false, true, true);
    return true;
}

void TfrmMain::BuildTray() {
    // When DoNotShowSysTrayIcon is set nothing is built and tray_ stays null. SetTrayState,
    // TrayUsable and closeEvent each check for that.
    if (ReadOption(opt::DoNotShowSysTrayIcon)) return;
    tray_ = new QSystemTrayIcon(this);
    auto* menu = new QMenu(this);
    QAction* show = menu->addAction(QStringLiteral("&Show"));
    QFont bold = show->font();
    bold.setBold(true);
    show->setFont(bold);
    // The bold Show item reuses the click path, so it restores the window exactly as a click on
    // the icon does.
    connect(show, &QAction::triggered, this, [this] { TrayActivated(QSystemTrayIcon::Trigger); });
    QMenu* receive = menu->addMenu(QStringLiteral("&Receive new mail"));
    // Rebuilt each time it opens: one item per account of the accounts file.
    connect(receive, &QMenu::aboutToShow, this, [this, receive] {
        receive->clear();
        receive->addAction(QStringLiteral("&Check on all accounts"), this,
                           [this] { mnuCheckMail->trigger(); });
        receive->addSeparator();
        const std::vector<std::string> names =
            cAccounts(Locations().AccountsFile, Locations().OptionsFile).Names();
        // With no accounts, a disabled item is shown after the check-all item and the separator,
        // so the submenu still says why no account is listed.
        if (names.empty()) {
            receive->addAction(QStringLiteral("No accounts present"))->setEnabled(false);
        }
        for (const std::string& name : names) {
            // `name` is captured by value, because the lambda is called long after this loop has
            // ended. When hooks_.StartGetMail is unset, the item does nothing.
            receive->addAction(ToQ(name), this, [this, name] {
                if (hooks_.StartGetMail) hooks_.StartGetMail(name, false, true);
            });
        }
    });
    menu->addAction(QStringLiteral("&Send unsent mail"), this, [this] { SendUnsent(); });
    menu->addSeparator();
    QAction* close = menu->addAction(QStringLiteral("&Close"));
    // Going through close() makes the tray's Close run the full closeEvent sequence, including the
    // wait for running windows.
    connect(close, &QAction::triggered, this, &QWidget::close);
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { TrayActivated(reason); });
    SetTrayState(28, QStringLiteral("Halvorn Post Rider"));
    tray_->show();
}

// trayPicture_ is stored before the tray_ check, so the picture number is recorded even when no
// tray icon was built.
void TfrmMain::SetTrayState(int picture, const QString& tooltip) {
    trayPicture_ = picture;
    if (!tray_) return;
    tray_->setIcon(SmallPicture(picture));
    tray_->setToolTip(tooltip);
}

void TfrmMain::TrayActivated(int reason) {
    // Only a single click or a double-click restores the window. Any other reason, such as the
    // context-menu click, returns without touching it.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
    // showNormal both un-minimizes a minimized window and shows one hidden by the tray code.
    showNormal();
    raise();
    activateWindow();
}

// Needs both the icon to have been built and a system tray to be present. Hiding the window
// without both would leave no tray icon to restore it from.
bool TfrmMain::TrayUsable() const { return tray_ && QSystemTrayIcon::isSystemTrayAvailable(); }

void TfrmMain::ToggleMinimizeToTray() {
    if (!TrayUsable()) {
        ReportError("The tray icon is disabled, enable it first!");
        return;
    }
    // The window is hidden, not minimized, and TrayActivated brings it back.
    hide();
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Acts only on a state change that left the window minimized while the tray is usable.
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !TrayUsable()) return;
    // The hide is posted to the event loop with a zero delay instead of being done inside the
    // state-change handler, so the minimize finishes first.
    if (ReadOption(opt::MinToTray)) QTimer::singleShot(0, this, &QWidget::hide);
}

void TfrmMain::StartHangUpCountdown() {
    hangUpPanel_->show();
    hangUpCounter_ = 6;
    // The immediate tick lowers 6 to 5, so the label reads "5 seconds" as soon as the strip shows,
    // before hangUpTimer_ is started.
    HangUpTick();
    hangUpTimer_->start();
}

void TfrmMain::StopHangUpCountdown() {
    hangUpPanel_->hide();
    hangUpTimer_->stop();
}

// Each call counts down by one. Starting from 5, later calls show 4, 3, 2, 1 and then 0, and at 0
// the countdown stops and the strip is hidden.
void TfrmMain::HangUpTick() {
    --hangUpCounter_;
    hangUpLabel_->setText(
        QStringLiteral("Hanging up in %1 seconds... (click to preserve connection)")
            .arg(hangUpCounter_));
    // There is no dial-up connection to end on this system: the hang-up itself does nothing.
    if (hangUpCounter_ <= 0) StopHangUpCountdown();
}

// `which` is 0 for the contact pane, 1 for the message headers and 2 for the status bar, and it
// indexes both keys and checks. With save false, the view and the menu check change but no option
// is written.
void TfrmMain::SetPaneVisible(int which, bool on, bool save) {
    // The option keys are static because they point at option objects. checks is rebuilt on each
    // call from the window's own action members.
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

void TfrmMain::StatusBarDoubleClick(int panel) {
    // A double-click on panel 2 toggles offline mode and saves it. A double-click on panel 0
    // brings every live run window named frmGetMail to the front. Panels 1 and 3 do nothing.
    if (panel == 2) SetWorkOffline(!workOffline_, true, true);
    if (panel == 0) {
        for (const QPointer<QWidget>& w : runWindows_) {
            // Entries whose window has been deleted are null QPointers, hence the check.
            if (w && w->objectName() == QLatin1String("frmGetMail")) {
                w->show();
                w->raise();
                w->activateWindow();
            }
        }
    }
}

// Neither a double-click on a panel nor a press on the hang-up label is consumed. Enter or Return
// in lstMsgs_ is always consumed, and opens full-screen view only when a row has the focus. While
// view_ is full screen, Escape leaves it and Alt+Up or Alt+Down steps through messages; all other
// events go to the base filter.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 4; ++i) {
            if (watched == panels_[i]) StatusBarDoubleClick(i);
        }
    }
    if (watched == hangUpLabel_ && event->type() == QEvent::MouseButtonPress) StopHangUpCountdown();
    if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Consumed even without a focused row, so Enter never reaches the list's own key handling.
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
            // Up steps by -1 and Down by +1.
            FullScreenStep(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Kept as a QPointer, so a run window that deletes itself turns into null instead of a dangling
// pointer.
void TfrmMain::AddRunWindow(QWidget* window) { runWindows_.emplace_back(window); }

// Dead entries are dropped first, so the close loop never dereferences a deleted window. Each
// remaining window is then asked to close, and those now deleted or hidden are dropped. A run that
// stays visible keeps the list non-empty and makes this return false.
bool TfrmMain::RunWindowsEnded() {
    std::erase_if(runWindows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    // Each run is asked to stop and close; a run closes only once its connection is done.
    for (const QPointer<QWidget>& w : runWindows_) w->close();
    std::erase_if(runWindows_,
                  [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); });
    return runWindows_.empty();
}

void TfrmMain::SaveColumnLayoutNow() {
    // The column states are read from lstMsgs_'s header and written under kMessageListColumns.
    // UpdateFile then puts the ini on disk.
    const std::vector<ColumnState> columns = MessageColumnStates(*lstMsgs_->header());
    IniFile ini(Locations().OptionsFile);
    SaveColumnLayout(ini, opt::kMessageListColumns, columns);
    ini.UpdateFile();
}

void TfrmMain::SaveLayout() {
    IniFile ini(Locations().OptionsFile);
    // normalGeometry holds the restored size while the window is maximized, so a maximized window
    // saves its normal size. When that geometry is invalid, the current geometry is used.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.WriteInteger(opt::kPositions, "Left", g.x());
    ini.WriteInteger(opt::kPositions, "Top", g.y());
    ini.WriteInteger(opt::kPositions, "Height", g.height());
    ini.WriteInteger(opt::kPositions, "Width", g.width());
    ini.WriteInteger(opt::kPositions, "ContactPanePanelHeight", contactPane_->height());
    ini.WriteInteger(opt::kPositions, "LeftPaneWidth", leftPane_->width());
    ini.WriteInteger(opt::kPositions, "MessageListHeight", lstMsgs_->height());
    // value(1) is the size of the splitter's second part, or 0 when the splitter has fewer than
    // two parts.
    ini.WriteInteger(opt::kPositions, "AttachPane", view_->AttachmentSplitter()->sizes().value(1));
    WriteOption(ini, opt::LastSelectedGroup, ToStd(cboContactGroups_->currentText()));
    WriteOption(ini, opt::ShowHeadersWhenMaximized, view_->actShowHeadersMax->isChecked());
    ini.UpdateFile();
}

// Runs in this order: wait for run windows, save the toolbar and dock state, save the message-list
// columns, leave full-screen view, close the current mailbox and then all mailboxes, save the
// bolded folders, hide the tray icon, save the layout, empty the trash if the option is set, and
// finally accept.
void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!RunWindowsEnded()) {
        // The runs were asked to stop; closing goes on once they are gone.
        event->ignore();
        // The close is retried 200 ms later through close(), which re-enters this handler until
        // RunWindowsEnded returns true.
        QTimer::singleShot(200, this, &QWidget::close);
        return;
    }
    try {
        // saveState captures the toolbar and dock positions. A failed write is reported and
        // closing goes on.
        WriteFileAtomically(Locations().MainWndToolbarFile, saveState().toStdString());
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    Guarded([this] { SaveColumnLayoutNow(); });
    // Full-screen view is left before SaveLayout measures the pane sizes.
    if (view_->FullScreen()) ToggleFullScreenView();
    data_.CloseCurrentMailbox();
    data_.CloseAllMailboxes();
    tree_->SaveBoldedFolders();
    if (tray_) tray_->hide();
    Guarded([this] { SaveLayout(); });
    // Emptying the trash comes after every mailbox has been closed.
    if (ReadOption(opt::EmptyTrashOnQuit)) tree_->EmptyTrash();
    event->accept();
}
