// The template dialog: a template's name and presets. A template loaded for editing keeps
// its name (the name edit is read-only).
#pragma once

#include <QDialog>

#include "personal/cTemplates.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmTemplate : public QDialog {
    Q_OBJECT
  public:
    // Offers the signature and account names of Locations(); either can be typed freely.
    explicit TfrmTemplate(QWidget* parent = nullptr);

    void Load(const cTemplate& t);
    // The controls' values; FocusedItem is the focus list's position.
    cTemplate Template() const;

    QLineEdit* edtDescription;
    QLineEdit* edtSubject;
    QLineEdit* edtTo;
    QLineEdit* edtCC;
    QLineEdit* edtBCC;
    QComboBox* cboSignature;
    QComboBox* cboAccount;
    QComboBox* cboFocusedItem;
    QLineEdit* edtTextFile;
    QPushButton* btnTo;
    QPushButton* btnCC;
    QPushButton* btnBCC;
    QPushButton* btnTextFile;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FillChoices();
    void BrowseInto(QLineEdit* edit);
    void ChooseTextFile();
};
