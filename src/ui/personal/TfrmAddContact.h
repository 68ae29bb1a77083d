// The new-contact dialog: the contact's name and address and the group to store it in.
// "&OK" is enabled while the name holds any text.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmAddContact : public QDialog {
    Q_OBJECT
  public:
    // The edits start with `name` and `address`; the group list lists ContactGroups() and
    // focuses `group` (spelled exactly so), else the main group.
    TfrmAddContact(const std::string& group, const std::string& address, const std::string& name,
                   QWidget* parent = nullptr);

    // The focused group's name.
    std::string ChosenGroup() const;

    QLineEdit* edtName;
    QLineEdit* edtEMail;
    QListWidget* lstGroups;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
