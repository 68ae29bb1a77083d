/*
 * Builds and runs the main window's status area: four status bar labels, a countdown strip that
 * the window places itself, and an optional tray icon with its menu. Double clicks on the fetch
 * and online panels, and presses on the countdown label, reach it through an event filter
 * installed on those labels. It holds the offline flag itself. Account checks, sending, the fetch
 * window and offline changes go to hooks that are read at the moment they fire, each skipped while
 * empty. The constructor does not make the tray; BuildTray or ApplyTrayOption does.
 */
#include "ui/main/MainStatus.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/CountTexts.h"
#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "app/ProgramTitle.h"
#include "personal/CompositionRequest.h"
#include "personal/cAccounts.h"
#include "ui/widgets/CompositionOpener.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

// Fixed widths of panels 0 to 2; panel 3, the counts, gets no width and takes the rest of the bar
// through its stretch of 1.
constexpr int kPanelWidths[3] = {200, 150, 24};
// Start value of the countdown; HangUpTick lowers it before showing it, so the strip first reads
// 5.
constexpr int kHangUpSeconds = 6;
// Picture indexes handed to SmallPicture.
constexpr int kTrayIdle = 28;
constexpr int kFetchPicture = 27;
constexpr int kOnlinePicture = 32;
constexpr int kOfflinePicture = 33;

}  // namespace

TMainStatus::TMainStatus(QMainWindow& window, IPrompter& prompter, ICompositionOpener& opener)
    : QObject(&window), window_(window), prompter_(prompter), opener_(opener) {
    BuildHangUpStrip();
    BuildPanels();
}

void TMainStatus::BuildHangUpStrip() {
    hangUpPanel_ = new QWidget(&window_);
    hangUpPanel_->setObjectName(QStringLiteral("HangUpPanel"));
    hangUpLabel_ = new QLabel(hangUpPanel_);
    // The filter lets a press on this label end the countdown.
    hangUpLabel_->installEventFilter(this);
    auto* hangUpLayout = new QHBoxLayout(hangUpPanel_);
    hangUpLayout->setContentsMargins(4, 1, 4, 1);
    hangUpLayout->addWidget(hangUpLabel_);
    hangUpPanel_->hide();
    // The window's own child: it is the window's one repeating one-second timer.
    hangUpTimer_ = new QTimer(&window_);
    hangUpTimer_->setInterval(1000);
    connect(hangUpTimer_, &QTimer::timeout, this, &TMainStatus::HangUpTick);
}

void TMainStatus::BuildPanels() {
    QStatusBar* bar = window_.statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // All four labels get the filter, but eventFilter only acts on panels 0 and 2.
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(&window_);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->installEventFilter(this);
    }
    // Panel 0 shows the fetch picture at its left while it has a text.
    auto* fetchPanel = new QWidget(&window_);
    fetchPanel->setFixedWidth(kPanelWidths[0]);
    auto* fetchRow = new QHBoxLayout(fetchPanel);
    fetchRow->setContentsMargins(1, 0, 0, 0);
    fetchRow->setSpacing(3);
    fetchPicture_ = new QLabel(fetchPanel);
    fetchPicture_->setPixmap(SmallPicture(kFetchPicture).pixmap(16, 16));
    fetchPicture_->hide();
    fetchRow->addWidget(fetchPicture_);
    // Stretch 1 lets panel 0 fill what the picture leaves of the 200-pixel width.
    fetchRow->addWidget(panels_[0], 1);
    bar->addWidget(fetchPanel);
    for (int i = 1; i < 3; ++i) {
        panels_[i]->setFixedWidth(kPanelWidths[i]);
        bar->addWidget(panels_[i]);
    }
    bar->addWidget(panels_[3], 1);
    panels_[2]->setAlignment(Qt::AlignCenter);
}

void TMainStatus::SetFetchStatus(const QString& text) {
    // An empty text hides the picture too, so an idle fetch panel is blank.
    fetchPicture_->setVisible(!text.isEmpty());
    panels_[0]->setText(text);
    panels_[0]->setToolTip(text);
}

void TMainStatus::SetSendStatus(const QString& text) { panels_[1]->setText(text); }

void TMainStatus::ShowCounts(int total, int unread) {
    panels_[3]->setText(ToQ(MessageCountsText(total, unread)));
}

// --- offline ---

void TMainStatus::SetWorkOffline(bool value, bool save) {
    // A failed write is only reported: the state below still changes, so the mode holds for this
    // run even when it could not be saved.
    if (save) {
        try {
            WriteOption(opt::WorkOfflineValue, value);
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
    }
    workOffline_ = value;
    panels_[2]->setPixmap(SmallPicture(value ? kOfflinePicture : kOnlinePicture).pixmap(16, 16));
    panels_[2]->setToolTip(value ? QStringLiteral("Working offline") : QStringLiteral("Online"));
    if (hooks_.OfflineChanged) hooks_.OfflineChanged(value);
}

bool TMainStatus::PromptGoOnline() {
    // Any answer but Yes leaves the mode unchanged; a Yes goes online and saves that.
    if (prompter_.Ask("Working offline",
                      "You are now working offline. To send or receive mail, you will need to "
                      "return to online mode. Would you like to do so now?",
                      PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) {
        return false;
    }
    SetWorkOffline(false, true);
    return true;
}

// --- tray ---

void TMainStatus::BuildTray() {
    // Returns with tray_ still null, so SetTrayState and HideTray do nothing and TrayUsable stays
    // false.
    if (ReadOption(opt::DoNotShowSysTrayIcon)) return;
    tray_ = new QSystemTrayIcon(&window_);
    auto* menu = new QMenu(&window_);
    QAction* show = menu->addAction(QStringLiteral("&Show"));
    QFont bold = show->font();
    bold.setBold(true);
    show->setFont(bold);
    // Show takes the same path as a click on the icon; its bold font marks it as the main item.
    connect(show, &QAction::triggered, this, [this] { TrayActivated(QSystemTrayIcon::Trigger); });
    menu->addAction(QStringLiteral("&New message"), this,
                    [this] { opener_.OpenComposition(cCompositionRequest{}); });
    QMenu* contacts = menu->addMenu(QStringLiteral("Contacts"));
    connect(contacts, &QMenu::aboutToShow, this, [this, contacts] {
        // fillContacts_ is checked at each opening, so it may be set after the tray is built.
        if (fillContacts_) fillContacts_(*contacts);
    });
    QMenu* receive = menu->addMenu(QStringLiteral("&Receive new mail"));
    // Rebuilt each time it opens: one item per account of the accounts file.
    connect(receive, &QMenu::aboutToShow, this, [this, receive] { FillReceiveMenu(*receive); });
    menu->addAction(QStringLiteral("&Send unsent mail"), this, [this] {
        if (hooks_.SendUnsent) hooks_.SendUnsent();
    });
    menu->addSeparator();
    QAction* close = menu->addAction(QStringLiteral("&Close"));
    connect(close, &QAction::triggered, &window_, &QWidget::close);
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { TrayActivated(reason); });
    // Sets the idle picture and the program title; this must follow the creation of tray_, since
    // SetTrayState does nothing without it.
    SetTrayState(kTrayIdle, ToQ(ApplicationTitle()));
    tray_->show();
}

void TMainStatus::ApplyTrayOption() {
    // The tray is built only on first need, so calling this again after option changes reuses the
    // one icon.
    if (ReadOption(opt::DoNotShowSysTrayIcon)) {
        HideTray();
    } else if (tray_) {
        tray_->show();
    } else {
        BuildTray();
    }
}

void TMainStatus::FillReceiveMenu(QMenu& menu) {
    // Cleared first because the menu is refilled at every opening and old items would pile up.
    menu.clear();
    menu.addAction(QStringLiteral("&Check on all accounts"), this, [this] {
        if (hooks_.CheckAllAccounts) hooks_.CheckAllAccounts();
    });
    menu.addSeparator();
    // Account names are read from the files at each opening, so accounts added since the last time
    // appear.
    const std::vector<std::string> names =
        cAccounts(Locations().AccountsFile, Locations().OptionsFile).Names();
    // With no accounts a disabled item says so; "Check on all accounts" stays.
    if (names.empty()) menu.addAction(QStringLiteral("No accounts present"))->setEnabled(false);
    for (const std::string& name : names) {
        menu.addAction(ToQ(name), this, [this, name] {
            if (hooks_.CheckAccount) hooks_.CheckAccount(name);
        });
    }
}

void TMainStatus::SetTrayState(int picture, const QString& tooltip) {
    if (!tray_) return;
    tray_->setIcon(SmallPicture(picture));
    tray_->setToolTip(tooltip);
}

void TMainStatus::TrayActivated(int reason) {
    // Only a click or a double click brings the window back; other reasons, such as the context
    // menu, do nothing here.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
    // showNormal also undoes a minimize or a hide into the tray.
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

// Needs both the icon and a running system tray; hiding the window without them would leave no way
// to bring it back.
bool TMainStatus::TrayUsable() const { return tray_ && QSystemTrayIcon::isSystemTrayAvailable(); }

void TMainStatus::HideTray() {
    if (tray_) tray_->hide();
}

void TMainStatus::MinimizeToTray() {
    if (!TrayUsable()) {
        ReportError("The tray icon is disabled, enable it first!");
        return;
    }
    window_.hide();
}

void TMainStatus::WindowMinimized() {
    if (TrayUsable() && ReadOption(opt::MinToTray)) {
        // The hide is posted to the event loop with a zero delay rather than done inside the
        // minimize handling.
        QTimer::singleShot(0, &window_, &QWidget::hide);
    }
}

// --- hang-up strip ---

void TMainStatus::StartHangUpCountdown() {
    // A second call starts over from 6; the immediate tick shows 5 before the first timer second
    // passes.
    hangUpPanel_->show();
    hangUpCounter_ = kHangUpSeconds;
    HangUpTick();
    hangUpTimer_->start();
}

void TMainStatus::StopHangUpCountdown() {
    hangUpPanel_->hide();
    hangUpTimer_->stop();
}

void TMainStatus::HangUpTick() {
    // The strip reads 5, 4, 3, 2, 1 once a second; when the count reaches 0 the strip is hidden
    // and the timer stopped, about five seconds after the start.
    --hangUpCounter_;
    hangUpLabel_->setText(
        QStringLiteral("Hanging up in %1 seconds... (click to preserve connection)")
            .arg(hangUpCounter_));
    // There is no dial-up connection to end on this system: the hang-up itself does nothing.
    if (hangUpCounter_ <= 0) StopHangUpCountdown();
}

bool TMainStatus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click on the online panel flips the mode and saves it.
        if (watched == panels_[2]) SetWorkOffline(!workOffline_, true);
        if (watched == panels_[0] && hooks_.ShowFetchWindow) hooks_.ShowFetchWindow();
    }
    if (watched == hangUpLabel_ && event->type() == QEvent::MouseButtonPress) StopHangUpCountdown();
    // Events are never consumed, so the labels still get their normal handling.
    return QObject::eventFilter(watched, event);
}
