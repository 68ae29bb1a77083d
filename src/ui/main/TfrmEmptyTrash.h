// The empty-trash question with its "Don't ask me this again" box.
#pragma once

#include <QDialog>

class QCheckBox;

class TfrmEmptyTrash : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmEmptyTrash(QWidget* parent = nullptr);
    // Accepted by "&Yes", rejected by "&No" or any other close.
    bool DontAskAgain() const;

    QCheckBox* chkDontAsk;
};
