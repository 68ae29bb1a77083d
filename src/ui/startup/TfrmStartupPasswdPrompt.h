// The start-up password prompt.
#pragma once

#include <QDialog>

class QLineEdit;

class TfrmStartupPasswdPrompt : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmStartupPasswdPrompt(QWidget* parent = nullptr);
    QString Password() const;

  private:
    QLineEdit* edtPassword_;
};

// Shows the prompt modally; true only when the typed text is the stored start-up
// password. Cancel gives false without a report; a wrong password is reported.
bool CheckStartupPassword();
