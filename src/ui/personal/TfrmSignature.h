// The signature edit dialog and the signature chooser.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class cSignatures;

// Creates a signature (`self` npos) or edits the one at `self` (file order). "&OK" is
// enabled while both the name and the text are non-empty; it refuses, reporting, a name
// another signature has, and stays open with the name focused.
class TfrmSignature : public QDialog {
    Q_OBJECT
  public:
    TfrmSignature(const cSignatures& signatures, size_t self, QWidget* parent = nullptr);
    // Fills the dialog with a stored signature (edit mode).
    void Load(const std::string& name, const std::vector<std::string>& lines);
    std::string Name() const;
    std::vector<std::string> Lines() const;

    QLineEdit* edtDescription;
    QPlainTextEdit* edtSignature;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  private:
    void OkClicked();
    void UpdateOk();

    const cSignatures& signatures_;
    size_t self_;
    std::string loadedName_;
};

// Lists the signatures with a preview of the focused one; "&OK" (or a double click)
// takes the focused name.
class TfrmInsertSignature : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInsertSignature(const cSignatures& signatures, QWidget* parent = nullptr);
    std::string Chosen() const;

    QListWidget* lstSignatures;
    QPlainTextEdit* memPreview;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  private:
    void FocusChanged();

    const cSignatures& signatures_;
};
