// The first-run wizard: asks for the data folder and sets it up (SetUpDataFolders).
// Closes with Accepted once the folders are set up; Cancel writes nothing.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmFirstRunWizard : public QDialog {
    Q_OBJECT
  public:
    // `proposedFolder`: the folder shown at first.
    explicit TfrmFirstRunWizard(const QString& proposedFolder, QWidget* parent = nullptr);

  private:
    void BrowseClick();
    void NextClick();

    QLineEdit* edtFolder_;
    QPushButton* btnNext_;
};

// Shows the wizard modally; true when the data folders were set up.
bool RunFirstRunWizard();
