// The shape of the signature and template managers: a heading, a list of names and the
// buttons "&Add", "&Properties", "&Delete" (enabled while a line is focused) and
// "&Close".
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class IPrompter;
class QListWidget;
class QPushButton;
class TQtPrompter;

class TNameListWindow : public QDialog {
    Q_OBJECT
  public:
    ~TNameListWindow() override;

    QPushButton* btnAdd;
    QPushButton* btnProperties;
    QPushButton* btnDelete;
    QPushButton* btnClose;

  protected:
    // The list is named `listName`. Questions go to `prompter` (not owned); without one
    // they are message boxes.
    TNameListWindow(const QString& caption, const char* listName, const QString& title,
                    const QString& text, IPrompter* prompter, QWidget* parent);

    QListWidget& List() const { return *list_; }
    // Asks `question` (caption "Confirmation", Yes/No); true on Yes.
    bool Confirmed(const std::string& question);
    // Enables the buttons that act on the focused line.
    void FocusChanged();

  private:
    QListWidget* list_;
    std::unique_ptr<TQtPrompter> ownPrompter_;
    IPrompter* prompter_;
};
