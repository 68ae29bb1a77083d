// The signature manager: the signatures listed by name, the default one marked; add,
// edit, delete, rename in place and choose the default. Every change goes to the files
// at once and the list is filled again from them.
#pragma once

#include "personal/cSignatures.h"
#include "ui/personal/NameListWindow.h"

class IPrompter;
class QListWidgetItem;
class QMenu;

class TfrmSignatures : public TNameListWindow {
    Q_OBJECT
  public:
    // Works on the signatures of Locations(). The delete question goes to `prompter` (not
    // owned); without one it is a message box.
    explicit TfrmSignatures(IPrompter* prompter = nullptr, QWidget* parent = nullptr);

    void Refill();
    void AddSignature();
    void EditFocused();
    void DeleteFocused();
    void SetFocusedAsDefault();

    QListWidget* SignaturesList;
    QMenu* popup;

  private:
    void ItemRenamed(QListWidgetItem* item);
    void ShowPopup(const QPoint& pos);

    cSignatures signatures_;
    bool filling_ = false;
};
