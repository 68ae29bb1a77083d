// The signature manager: the signatures listed by name, the default one marked; add,
// edit, delete, rename in place and choose the default. Every change goes to the files
// at once and the list is filled again from them.
#pragma once

#include <QDialog>
#include <memory>

#include "personal/cSignatures.h"

class IPrompter;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class TQtPrompter;

class TfrmSignatures : public QDialog {
    Q_OBJECT
  public:
    // Works on the signatures of Locations(). The delete question goes to `prompter` (not
    // owned); without one it is a message box.
    explicit TfrmSignatures(IPrompter* prompter = nullptr, QWidget* parent = nullptr);
    ~TfrmSignatures() override;

    void Refill();
    void AddSignature();
    void EditFocused();
    void DeleteFocused();
    void SetFocusedAsDefault();

    QListWidget* SignaturesList;
    QPushButton* btnAdd;
    QPushButton* btnProperties;
    QPushButton* btnDelete;
    QPushButton* btnClose;
    QMenu* popup;

  private:
    void FocusChanged();
    void ItemRenamed(QListWidgetItem* item);
    void ShowPopup(const QPoint& pos);

    cSignatures signatures_;
    std::unique_ptr<TQtPrompter> ownPrompter_;
    IPrompter* prompter_;
    bool filling_ = false;
};
