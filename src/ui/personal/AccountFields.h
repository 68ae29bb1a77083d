// What the new-account and properties dialogs share: the security choice beside each
// port edit (filling in the usual port on a choice), the SMTP login group, and the "Test"
// button that tries the settings the dialog holds without saving them.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <thread>

#include "personal/AccountPorts.h"
#include "personal/cAccounts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TAccountTest;

// A security combo (none / STARTTLS / TLS) bound to its port edit: a choice puts the
// usual port into the edit unless the user typed a port there.
class TSecurityPort : public QObject {
    Q_OBJECT
  public:
    // Makes the combo `objectName`, a child of `parent`.
    TSecurityPort(TMailServerKind kind, QLineEdit* port, const char* objectName, QWidget* parent);
    QComboBox* Combo() const { return combo_; }
    // The value of "POP3Security"/"SMTPSecurity".
    int Security() const;
    // Shows a stored value without touching the port.
    void SetSecurity(int security);
    // The server speaks another protocol now: an untyped usual port follows it.
    void SetKind(TMailServerKind kind);

  private:
    TMailServerKind kind_;
    QLineEdit* port_;
    QComboBox* combo_;
    bool typed_ = false;
};

// The SMTP login: whether the server wants one, and whether it is the POP3 user and
// password or one of its own.
class TSmtpLoginFields : public QWidget {
    Q_OBJECT
  public:
    explicit TSmtpLoginFields(QWidget* parent);
    void Load(const cAccount& account);
    // Fills SMTPAuth, SMTPUserID and SMTPPassword (cleared when the POP3 login serves).
    void Store(cAccount& account) const;

    QCheckBox* chkSMTPAuth;
    QRadioButton* rbSMTPSameLogin;
    QRadioButton* rbSMTPOwnLogin;
    QLineEdit* edtSMTPUserName;
    QLineEdit* edtSMTPPassword;

  private:
    void UpdateEnabled();
};

// The "&Test" button and the line under it. A click tests what `settings` returns on a
// worker thread, so the dialog never waits on the network; a second click stops it.
// The result shows in the label, one sentence a server. The label lies in an area of a
// fixed height that scrolls a longer result, so a result never moves the button or
// squeezes the pages.
class TAccountTester : public QObject {
    Q_OBJECT
  public:
    // Makes the button (btnTest) and the result line (lblTestResult) as children of
    // `dialog`.
    TAccountTester(QWidget* dialog, std::function<cAccount()> settings);
    QPushButton* Button() const { return button_; }
    QLabel* Result() const { return result_; }
    // What the dialog lays out beside the button: the label's scrolling area.
    QWidget* ResultArea() const { return area_; }
    // Stops a running test and waits for its thread.
    ~TAccountTester() override;
    bool Running() const { return worker_.joinable() && !done_; }

  signals:
    void Finished();

  private:
    void Start();
    void Stop();
    void Show(const QString& text, bool finished);

    QPushButton* button_;
    QLabel* result_;
    QWidget* area_;
    std::function<cAccount()> settings_;
    std::shared_ptr<TAccountTest> test_;
    std::thread worker_;
    bool done_ = true;
};

// A line edit and a "..." button that picks a certificate file into it.
QWidget* NewCAFileChooser(QLineEdit*& edit, QWidget* parent);

// The line that says where the passwords of the account `accountName` ("" for a new one)
// are kept when it is not the desktop's keyring: in the accounts file, scrambled only
// (lblPasswordPlace; hidden when the keyring keeps them).
QLabel* NewPasswordPlaceLabel(QWidget* parent, const std::string& accountName);
