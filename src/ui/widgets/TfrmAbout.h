// The About window and the account selection dialog.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

class TfrmAbout : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAbout(QWidget* parent = nullptr);
};

// Picks one account name; "&OK" is enabled while a line is selected.
class TfrmSelectAccounts : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSelectAccounts(const QStringList& accounts, QWidget* parent = nullptr);
    QString Chosen() const;

    QListWidget* lstAccounts;
    QPushButton* btnOK;
};
