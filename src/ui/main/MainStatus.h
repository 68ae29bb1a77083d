// The main window's status part: the status bar (fetch with its picture, send, online, and
// the message counts), the tray icon and its menu, the offline mode, and the hang-up strip.
// It keeps the offline state; what its menus start goes through the hooks.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class ICompositionOpener;
class IPrompter;
class QLabel;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

class TMainStatus : public QObject {
    Q_OBJECT
  public:
    // What the status bar and the tray menu start.
    struct THooks {
        std::function<void()> CheckAllAccounts;
        std::function<void(const std::string& account)> CheckAccount;
        std::function<void()> SendUnsent;
        // A double click on the fetch panel.
        std::function<void()> ShowFetchWindow;
        // The offline state changed (the menu item follows it).
        std::function<void(bool offline)> OfflineChanged;
    };

    // Builds the panels into `window`'s status bar. None is owned; all outlive this. The
    // tray's "New message" opens through `opener`.
    TMainStatus(QMainWindow& window, IPrompter& prompter, ICompositionOpener& opener);
    void SetHooks(THooks hooks) { hooks_ = std::move(hooks); }
    // Fills the tray's "Contacts" submenu each time it opens.
    void SetContactsMenu(std::function<void(QMenu&)> fill) { fillContacts_ = std::move(fill); }

    // The strip that counts down a hang-up; the window places it under its panes.
    QWidget* HangUpPanel() const { return hangUpPanel_; }

    void SetFetchStatus(const QString& text);
    void SetSendStatus(const QString& text);
    void ShowCounts(int total, int unread);

    // Makes the tray icon and its menu unless the options hide the icon.
    void BuildTray();
    // Shows or hides the tray icon as the options now say.
    void ApplyTrayOption();
    void SetTrayState(int picture, const QString& tooltip);
    // Whether a tray icon is there to bring the window back.
    bool TrayUsable() const;
    void HideTray();
    // Hides the window into the tray; reports when there is no tray icon.
    void MinimizeToTray();
    // The window was minimized: into the tray when the options say so.
    void WindowMinimized();

    // Sets the offline mode and its picture; `save` writes it to the options.
    void SetWorkOffline(bool value, bool save);
    bool WorkOffline() const { return workOffline_; }
    // Asks to go online; true when online afterwards.
    bool PromptGoOnline();

    void StartHangUpCountdown();
    void StopHangUpCountdown();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildPanels();
    void BuildHangUpStrip();
    void HangUpTick();
    void TrayActivated(int reason);
    void FillReceiveMenu(QMenu& menu);

    QMainWindow& window_;
    IPrompter& prompter_;
    ICompositionOpener& opener_;
    THooks hooks_;
    std::function<void(QMenu&)> fillContacts_;
    QLabel* panels_[4];
    QLabel* fetchPicture_;
    QWidget* hangUpPanel_;
    QLabel* hangUpLabel_;
    QTimer* hangUpTimer_;
    QSystemTrayIcon* tray_ = nullptr;
    int hangUpCounter_ = 0;
    bool workOffline_ = false;
};
