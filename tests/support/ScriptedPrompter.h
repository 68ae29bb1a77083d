// A prompter for tests: answers questions and text prompts from queues, and records what
// was asked ("caption: text" for a question, the caption for a text prompt).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/Desktop.h"

class ScriptedPrompter : public IPrompter {
  public:
    // `otherwise` answers every question once `answers` is empty.
    explicit ScriptedPrompter(PromptAnswer otherwise = PromptAnswer::No) : otherwise_(otherwise) {}

    PromptAnswer Ask(const std::string& caption, const std::string& text, PromptButtons,
                     PromptIcon) override {
        asked.push_back(caption + ": " + text);
        if (answers.empty()) return otherwise_;
        const PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    // An empty `texts` queue cancels the prompt.
    bool AskText(const std::string& caption, const std::string&, std::string& value,
                 bool) override {
        asked.push_back(caption);
        if (texts.empty()) return false;
        value = texts.front();
        texts.pop_front();
        return true;
    }

    std::deque<PromptAnswer> answers;
    std::deque<std::string> texts;
    std::vector<std::string> asked;

  private:
    PromptAnswer otherwise_;
};
