// The open composition windows of the program, and the ways into a new one. The windows
// store through the host, so a window left open when this goes is deleted with it.
#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "ui/widgets/CompositionOpener.h"

class ICompositionHost;
class TfrmNewMessage;

class TCompositionWindows : public ICompositionOpener {
  public:
    // `host` is not owned and outlives this.
    explicit TCompositionWindows(ICompositionHost& host) : host_(host) {}
    ~TCompositionWindows() override;
    TCompositionWindows(const TCompositionWindows&) = delete;
    TCompositionWindows& operator=(const TCompositionWindows&) = delete;

    // A new, hidden composition window, counted among the open windows.
    TfrmNewMessage* NewWindow();
    // The composition windows open now, in the order they were made.
    std::vector<TfrmNewMessage*> OpenWindows();
    // Asks each open composition window to close (each runs its own close query, in turn);
    // false as soon as one stays open.
    bool CloseAll();
    // A mailto: link followed in a message: a new composition with the link's fields.
    void OpenMailtoLink(const QString& url);

    void OpenComposition(const cCompositionRequest& request) override;

  private:
    void Prune();

    ICompositionHost& host_;
    std::vector<QPointer<TfrmNewMessage>> windows_;
};
