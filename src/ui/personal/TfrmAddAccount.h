// The new-account dialog: the account's name and login on "General" (with a line saying
// when the password can only be kept in the accounts file), its servers on "Server
// settings" (with the transport security, the SMTP login and a trusted CA certificate),
// and whether it becomes the default account. "&Done" stores it; a name in use is refused and the
// dialog stays open.
#pragma once

#include <QDialog>

#include "personal/cAccounts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TAccountTester;
class TSecurityPort;
class TSmtpLoginFields;

class TfrmAddAccount : public QDialog {
    Q_OBJECT
  public:
    // Stores into the accounts file of the current locations.
    explicit TfrmAddAccount(QWidget* parent = nullptr);
    // The account the edits describe.
    cAccount Account() const;
    // Puts `account` into the edits (what a look-up found, for "Manual setup").
    void Fill(const cAccount& account);

    QTabWidget* pcPages;
    QLineEdit* edtAccountName;
    QLineEdit* edtName;
    QLineEdit* edtEMail;
    QLineEdit* edtUserID;
    QLineEdit* edtPassword;
    QLabel* lblPasswordPlace;
    QLineEdit* edtPOP3Server;
    QLineEdit* edtPOP3Port;
    QLineEdit* edtSMTPServer;
    QLineEdit* edtSMTPPort;
    QLineEdit* edtTrustedCAFile;
    QCheckBox* chkLeaveMailOnServer;
    QCheckBox* chkMakeDefault;
    TSecurityPort* pop3Security;
    TSecurityPort* smtpSecurity;
    TSmtpLoginFields* smtpLogin;
    QPushButton* btnTest;
    QLabel* lblTestResult;
    TAccountTester* tester;
    QPushButton* btnDone;
    QPushButton* btnCancel;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* GeneralPage();
    QWidget* ServerPage();
    void Done();
};
