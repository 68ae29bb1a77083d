// The prompt of "Redirect to...": the address the message is resent to, and whether it is
// sent now or put in "Unsent".
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

class TfrmRedirectEmail : public QDialog {
    Q_OBJECT
  public:
    enum class Choice { Cancel, PutInUnsent, SendNow };

    explicit TfrmRedirectEmail(QWidget* parent = nullptr);
    Choice Chosen() const { return chosen_; }
    std::string Address() const;

    QLineEdit* edtName;
    QPushButton* btnBrowse;
    QPushButton* btnSendNow;
    QPushButton* btnPutInUnsent;
    QPushButton* btnCancel;

  private:
    Choice chosen_ = Choice::Cancel;
};
