// The message properties window: the sender, recipients, subject, date, account and the
// raw header lines of one message.
#pragma once

#include <QDialog>

#include "store/cPR3Message.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmMessageProperties : public QDialog {
    Q_OBJECT
  public:
    // Takes its size from "MsgPropsWindow" of the options file and writes it back on close.
    explicit TfrmMessageProperties(const cPR3Message& rec, QWidget* parent = nullptr);
    ~TfrmMessageProperties() override;

    QLabel* lblFrom;
    QLabel* lblTo;
    QLabel* lblSubject;
    QLabel* lblDateTime;
    QLabel* lblAccount;
    QPlainTextEdit* memoHeaders;
    QPushButton* btnClose;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* bottomPanel_;
};
