// The desktop side of IPrompter: message boxes and the one-line prompt.
#pragma once

#include "app/Desktop.h"

class QWidget;

class TQtPrompter : public IPrompter {
  public:
    // `parent` (not owned, may be null) centres the boxes.
    explicit TQtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    // Centres the boxes over `parent` from now on (a window made after the prompter).
    void SetParent(QWidget* parent) { parent_ = parent; }
    PromptAnswer Ask(const std::string& caption, const std::string& text, PromptButtons buttons,
                     PromptIcon icon) override;
    PromptAnswer AskWithDefault(const std::string& caption, const std::string& text,
                                PromptButtons buttons, PromptIcon icon,
                                PromptAnswer defaultAnswer) override;
    bool AskText(const std::string& caption, const std::string& label, std::string& value,
                 bool secret) override;
    PromptAnswer AskWithCheckBox(const std::string& caption, const std::string& text,
                                 const std::string& checkLabel, bool& checked) override;

  private:
    PromptAnswer Show(const std::string& caption, const std::string& text, PromptButtons buttons,
                      PromptIcon icon, int defaultButton);

    QWidget* parent_;
};
