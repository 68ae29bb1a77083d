// The About window and the account selection dialog.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

class QLabel;

// A borderless white window, centred on the screen: the program's name and version with
// the date of its line; "&System Info" shows the system the program runs on, "&OK" (also
// Esc) closes it.
class TfrmAbout : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QLabel* lblHeading;
    QLabel* lblVersion;
    QPushButton* btnSystemInfo;
    QPushButton* btnOK;

  protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the About window modally.
void ShowAboutBox(QWidget* parent);
// What "&System Info" shows: the system, its kernel and the toolkit's version.
QString SystemInfoText();

// Picks one account name; "&OK" is enabled while a line is selected.
class TfrmSelectAccounts : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSelectAccounts(const QStringList& accounts, QWidget* parent = nullptr);
    QString Chosen() const;

    QListWidget* lstAccounts;
    QPushButton* btnOK;
};
