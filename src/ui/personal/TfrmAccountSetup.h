// The "Create new account" window: the user's name, address and password only. "Next"
// looks the settings up (TAccountLookup on a worker thread, each step listed as it
// happens), shows what was found for confirmation, and "Next" again tests the account
// (TAccountTest) and stores it. A provider that signs in with OAuth2 gets the sign-in in
// the user's browser first (TSetupSignIn); such an account is stored before the test, which
// needs its tokens, and removed again when the test fails. "Manual setup" opens the dialog with
// every field, filled with what is known.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <thread>

#include "personal/AccountLookup.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TAccountTest;
class TSetupSignIn;

// What the look-up asks; the window makes the real clients when it is handed none.
struct TLookupNetwork {
    IHttpClient* http = nullptr;
    IDnsResolver* dns = nullptr;
    IServerProbe* probe = nullptr;
};

class TfrmAccountSetup : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAccountSetup(QWidget* parent = nullptr, TLookupNetwork network = {});
    // Stops a running look-up or test and waits for it (a step's time-out at most).
    ~TfrmAccountSetup() override;

    QLineEdit* edtName;
    QLineEdit* edtEMail;
    QLineEdit* edtPassword;
    QListWidget* lstLookupSteps;
    QLabel* lblFound;
    QLabel* lblVisit;  // the provider's page to visit first, as a link with its text
    QLabel* lblStatus;
    TSetupSignIn* signIn;  // shown for an OAuth2 sign-in
    QPushButton* btnManualSetup;
    QPushButton* btnNext;
    QPushButton* btnCancel;

  signals:
    void LookupFinished();
    void TestFinished();

  private:
    enum class Stage { Form, LookingUp, Confirm, Testing };

    void Arrange();
    void MakeNetwork();
    void NextClick();
    void StartLookup();
    void ShowStep(const TLookupStep& step);
    void ShowFound(std::optional<TFoundSettings> found);
    void StartTest();
    void ShowTest(bool ok, const QString& summary);
    void ManualSetup();
    // The account as found and typed.
    cAccount FoundAccount() const;
    // The same, for OAuth2 once signed in with the client id of the sign-in.
    cAccount NewAccount() const;
    bool OAuth2() const;
    // Stores the account; for OAuth2 with the tokens of its sign-in.
    bool Store(const cAccount& account);
    void SetStage(Stage stage);
    void Join();

    TLookupNetwork network_;
    std::unique_ptr<IHttpClient> ownHttp_;
    std::unique_ptr<IDnsResolver> ownDns_;
    std::unique_ptr<IServerProbe> ownProbe_;
    std::unique_ptr<ILookupObserver> observer_;
    std::unique_ptr<TAccountLookup> lookup_;
    std::shared_ptr<TAccountTest> test_;
    std::thread worker_;
    Stage stage_ = Stage::Form;
    std::optional<TFoundSettings> found_;
};
