// The account list: each account with its check (taking part when all accounts are
// checked), name and address, the default account marked by its picture. Accounts are
// added, edited, deleted, renamed in place and made the default here; every change is
// written at once.
#pragma once

#include <QDialog>

class IPrompter;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmAccounts : public QDialog {
    Q_OBJECT
  public:
    // The picture number of a line (Qt::UserRole of the name column): 1 for the default
    // account, 0 for the others.
    static constexpr int kImageRole = Qt::UserRole;

    // `prompter` (not owned; null: message boxes) asks the delete confirmation.
    explicit TfrmAccounts(QWidget* parent = nullptr, IPrompter* prompter = nullptr);
    ~TfrmAccounts() override;

    // Empties the list and fills it again from the files; the first line is selected.
    void FillList();

    QTreeWidget* AccountList;
    QPushButton* btnNew;
    QPushButton* btnProperties;
    QPushButton* btnDelete;
    QPushButton* btnClose;
    QMenu* AccountsPopup;

  private:
    void BuildPopup();
    void NewAccount();
    void EditProperties();
    void DeleteAccount();
    void SetAsDefault();
    void StartRename();
    void ItemClicked(QTreeWidgetItem* item, int column);
    void ItemChanged(QTreeWidgetItem* item, int column);
    void UpdateButtons();
    QString FocusedName() const;

    IPrompter* prompter_;
    bool filling_ = false;
};
