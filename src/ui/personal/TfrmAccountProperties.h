// The properties of one account on four pages: personal information, servers and logins
// (the SMTP login and the sign-in method included), advanced settings (ports, transport security, a
// trusted CA certificate, leave-on-server, left out of checks) and the signature. "&OK" rewrites
// the account; "&Cancel" writes nothing. "&Test" tries what the edits hold.
#pragma once

#include <QDialog>
#include <string>

#include "personal/cAccounts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TAccountTester;
class TSecurityPort;
class TSignInFields;
class TSmtpLoginFields;

class TfrmAccountProperties : public QDialog {
    Q_OBJECT
  public:
    // Loads `accountName` from the accounts file of the current locations.
    explicit TfrmAccountProperties(const std::string& accountName, QWidget* parent = nullptr);
    // The account the edits describe, under the name it was opened with.
    cAccount Account() const;

    QTabWidget* pcPages;
    QLineEdit* edtName;
    QLineEdit* edtEMail;
    QLineEdit* edtReplyAddress;
    QLineEdit* edtOrganization;
    QLineEdit* edtPOP3Server;
    QLineEdit* edtSMTPServer;
    QLineEdit* edtUserName;
    QLineEdit* edtPassword;
    QLabel* lblPasswordPlace;  // says when the file, not the keyring, keeps the password
    TSmtpLoginFields* smtpLogin;
    TSignInFields* signInFields;  // password or OAuth2, and the "Sign in" button
    QLineEdit* edtPOP3Port;
    QLineEdit* edtSMTPPort;
    TSecurityPort* pop3Security;
    TSecurityPort* smtpSecurity;
    QLineEdit* edtTrustedCAFile;
    QComboBox* cboIncomingProtocol;  // POP3 or IMAP
    QCheckBox* chkImapSentCopy;
    QCheckBox* chkLeaveMailOnServer;
    QCheckBox* chkDoNotCheckMail;
    QComboBox* cboSignatureToUse;
    QPushButton* btnTest;
    QLabel* lblTestResult;
    TAccountTester* tester;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  private:
    QWidget* PersonalPage();
    QWidget* ServerPage();
    QWidget* AdvancedPage();
    QWidget* SignaturePage();
    void Load();
    void Save();

    std::string accountName_;
    // The account as read: what the window does not show is written back as it was.
    cAccount loaded_;
};
