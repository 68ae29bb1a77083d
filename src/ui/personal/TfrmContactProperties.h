// The contact properties dialog: five pages of edits over one cContact. The full name
// cannot be changed here. The buttons beside the addresses and the home page act on the
// texts as typed, without saving.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "personal/cContact.h"

class ICompositionOpener;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

class TfrmContactProperties : public QDialog {
    Q_OBJECT
  public:
    // Shows `contact` of `group` (the group's file serves "Send Mail", which opens through
    // `opener`, not owned).
    TfrmContactProperties(const cContact& contact, const std::string& group,
                          ICompositionOpener& opener, QWidget* parent = nullptr);

    // The record as the controls hold it, texts cut to 255 characters, notes with every
    // line ended by CR LF.
    cContact Record() const;

    QTabWidget* pages;
    QCheckBox* chkShowInContactPane;
    QComboBox* cboGender;
    QComboBox* cboAccountToUse;
    QComboBox* cboSignatures;
    QPlainTextEdit* memNotes;
    QToolButton* btnSendMail;     // beside edtEMail
    QToolButton* btnSendMailSec;  // beside edtSecEMail
    QToolButton* btnVisitHomePage;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  private:
    struct TextField {
        QLineEdit* edit;
        std::string cContact::*field;
    };
    QWidget* GeneralPage();
    QWidget* HomePage();
    QWidget* WorkPage();
    QWidget* PersonalPage();
    QWidget* OtherPage();
    // A page with its heading and text, and the edits of `rows` (objectName, label, field).
    QWidget* TextPage(
        const char* heading, const char* text,
        std::initializer_list<std::tuple<const char*, const char*, std::string cContact::*>> rows);
    QLineEdit* AddEdit(const char* name, std::string cContact::*field);
    QToolButton* ButtonBeside(QLineEdit* edit, const char* hint);
    void SendMailTo(const QLineEdit* edit);

    cContact contact_;
    std::string group_;
    ICompositionOpener& opener_;
    std::vector<TextField> texts_;
};
