// The one-line prompt and its family: a bold title, a description, one edit and
// "&OK" (enabled while the edit holds any text) / "&Cancel". Callers read edtName after OK.
#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmAddItemTemplate : public QDialog {
    Q_OBJECT
  public:
    TfrmAddItemTemplate(const QString& caption, const QString& title, const QString& description,
                        bool masked, QWidget* parent = nullptr);
    QString Text() const;

    QLabel* lblTitle;
    QLabel* lblDescription;
    QLineEdit* edtName;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  protected:
    // Where a member adds its own controls: beside the edit, and before "&OK".
    QHBoxLayout* editRow_;
    QHBoxLayout* buttonRow_;
};

class TfrmAddMailbox : public TfrmAddItemTemplate {
    Q_OBJECT
  public:
    explicit TfrmAddMailbox(QWidget* parent = nullptr);
};

class TfrmAddFolder : public TfrmAddItemTemplate {
    Q_OBJECT
  public:
    explicit TfrmAddFolder(QWidget* parent = nullptr);
};

// The password of a protected mailbox; the edit is masked.
class TfrmPasswordPrompt : public TfrmAddItemTemplate {
    Q_OBJECT
  public:
    explicit TfrmPasswordPrompt(QWidget* parent = nullptr);
};

// The POP3 password of an account that has none stored; used for one fetch only. The
// account it is asked for is named under the description.
class TfrmPOP3Prompt : public TfrmAddItemTemplate {
    Q_OBJECT
  public:
    explicit TfrmPOP3Prompt(const QString& accountName, QWidget* parent = nullptr);

    QLabel* lblAccount;
};
