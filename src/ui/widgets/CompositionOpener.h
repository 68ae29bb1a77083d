// What a window needs to start a new message: a composition window for a request (the
// command line, a later start's hand-off, a contact, a template, the tray).
#pragma once

struct cCompositionRequest;

class ICompositionOpener {
  public:
    virtual ~ICompositionOpener() = default;
    // Opens a new composition for `request`.
    virtual void OpenComposition(const cCompositionRequest& request) = 0;
};
