/*
 * Tracks the program's composition windows as QPointers and drops entries whose window has been
 * deleted before each use. Every new composition, including one from a mailto link, is created
 * through NewWindow.
 */
#include "ui/compose/CompositionWindows.h"

#include "app/CommandLine.h"
#include "personal/StartupComposition.h"
#include "ui/compose/TfrmNewMessage.h"
#include "ui/widgets/UiText.h"

TCompositionWindows::~TCompositionWindows() {
    // Deletes each window still alive. An entry whose window is already gone yields null, and
    // deleting null does nothing.
    for (const QPointer<TfrmNewMessage>& w : windows_) delete w.data();
}

void TCompositionWindows::Prune() {
    std::erase_if(windows_, [](const QPointer<TfrmNewMessage>& w) { return w.isNull(); });
}

TfrmNewMessage* TCompositionWindows::NewWindow() {
    Prune();
    auto* window = new TfrmNewMessage(host_);
    windows_.emplace_back(window);
    return window;
}

std::vector<TfrmNewMessage*> TCompositionWindows::OpenWindows() {
    Prune();
    std::vector<TfrmNewMessage*> open;
    for (const auto& w : windows_) {
        if (w->isVisible()) open.push_back(w.data());
    }
    return open;
}

bool TCompositionWindows::CloseAll() {
    Prune();
    const std::vector<QPointer<TfrmNewMessage>> windows = windows_;
    for (const auto& w : windows) {
        // Stops at the first window that refuses to close, leaving the windows after it untouched.
        if (w && !w->close()) return false;
    }
    return true;
}

void TCompositionWindows::OpenMailtoLink(const QString& url) {
    StartupRequest request;
    // The link is parsed as though it were a startup mailto argument, then turned into a
    // composition request.
    ParseMailtoArgument(ToStd(url), request);
    OpenComposition(CompositionFromStartup(request));
}

void TCompositionWindows::OpenComposition(const cCompositionRequest& request) {
    NewWindow()->OpenComposition(request);
}
