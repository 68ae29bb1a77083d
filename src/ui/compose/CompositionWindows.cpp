#include "ui/compose/CompositionWindows.h"

#include <QPointer>

#include "app/CommandLine.h"
#include "personal/StartupComposition.h"
#include "ui/compose/TfrmNewMessage.h"
#include "ui/startup/CompositionOpener.h"
#include "ui/widgets/UiText.h"

namespace {

std::vector<QPointer<TfrmNewMessage>>& Windows() {
    static std::vector<QPointer<TfrmNewMessage>> windows;
    return windows;
}

void Prune() {
    auto& windows = Windows();
    std::erase_if(windows, [](const QPointer<TfrmNewMessage>& w) { return w.isNull(); });
}

}  // namespace

TfrmNewMessage* NewCompositionWindow(ICompositionHost& host) {
    Prune();
    auto* window = new TfrmNewMessage(host);
    Windows().emplace_back(window);
    return window;
}

std::vector<TfrmNewMessage*> OpenCompositionWindows() {
    Prune();
    std::vector<TfrmNewMessage*> open;
    for (const auto& w : Windows()) {
        if (w->isVisible()) open.push_back(w.data());
    }
    return open;
}

bool CloseCompositionWindows() {
    Prune();
    const std::vector<QPointer<TfrmNewMessage>> windows = Windows();
    for (const auto& w : windows) {
        if (w && !w->close()) return false;
    }
    return true;
}

void OpenMailtoLink(const QString& url) {
    StartupRequest request;
    ParseMailtoArgument(ToStd(url), request);
    ::OpenComposition(CompositionFromStartup(request));
}
