// What the core needs from the desktop. The windows implement these interfaces; tests
// and the command-line companion replace them. The core never shows anything itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Called by long operations (network waits, long item-database work) at least every
// 50 ms, so the window can let pending events run: Stop buttons, timers, close requests.
using Pump = std::function<void()>;

// Buttons of a question; the answer is the button pressed.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };
enum class PromptIcon { None, Information, Warning, Error, Question };

// Questions, confirmations and one-line prompts. Each call is modal: it returns when
// the user has answered.
class IPrompter {
  public:
    virtual ~IPrompter() = default;
    // A message box with a fixed caption; returns the button pressed (Cancel or No
    // when the box is closed otherwise).
    virtual PromptAnswer Ask(const std::string& caption, const std::string& text,
                             PromptButtons buttons, PromptIcon icon) = 0;
    // The same question with the button that Enter presses named (a cautious default);
    // a prompter that has no default button answers it as Ask.
    virtual PromptAnswer AskWithDefault(const std::string& caption, const std::string& text,
                                        PromptButtons buttons, PromptIcon icon,
                                        PromptAnswer /*defaultAnswer*/) {
        return Ask(caption, text, buttons, icon);
    }
    // A one-line text prompt; `value` holds the initial text and receives the answer.
    // Returns false when cancelled. `secret` hides what is typed.
    virtual bool AskText(const std::string& caption, const std::string& label, std::string& value,
                         bool secret) = 0;
    // A Yes/No question with a check box under the text (such as "don't ask again");
    // `checked` holds the box's first state and receives its last. A prompter without
    // such a box asks the plain question and leaves `checked` as it is.
    virtual PromptAnswer AskWithCheckBox(const std::string& caption, const std::string& text,
                                         const std::string& checkLabel, bool& checked) {
        (void)checkLabel;
        (void)checked;
        return Ask(caption, text, PromptButtons::YesNo, PromptIcon::Question);
    }
};

// Sounds, addresses and programs handed to the desktop; none of them reports a failure.
class IShell {
  public:
    virtual ~IShell() = default;
    // Plays a sound file without waiting; an empty name or a missing file plays nothing.
    virtual void PlaySoundFile(const std::string& file) = 0;
    // Opens an address with the desktop's default handler.
    virtual void OpenWithDefaultHandler(const std::string& address) = 0;
    // Starts `program` with `arguments`, each passed as one argument (never a shell).
    virtual void StartProgram(const std::string& program,
                              const std::vector<std::string>& arguments) = 0;
};

// A prompter that answers every question with its most cautious answer and cancels
// every text prompt: for the command line and for tests that expect no question.
class CautiousPrompter : public IPrompter {
  public:
    PromptAnswer Ask(const std::string&, const std::string&, PromptButtons buttons,
                     PromptIcon) override {
        switch (buttons) {
            case PromptButtons::Ok:
                return PromptAnswer::Ok;
            case PromptButtons::YesNo:
                return PromptAnswer::No;
            default:
                return PromptAnswer::Cancel;
        }
    }
    bool AskText(const std::string&, const std::string&, std::string&, bool) override {
        return false;
    }
};
