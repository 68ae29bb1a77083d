/*
 * Keeps one process-wide composition opener in a function-local static. OpenComposition forwards
 * each request to it, or reports the request when none is installed.
 */
#include "ui/startup/CompositionOpener.h"

#include <utility>

#include "app/ErrorLog.h"

namespace {

CompositionOpener& Installed() {
    static CompositionOpener opener;
    return opener;
}

}  // namespace

CompositionOpener SetCompositionOpener(CompositionOpener opener) {
    return std::exchange(Installed(), std::move(opener));
}

bool HasCompositionOpener() { return static_cast<bool>(Installed()); }

void OpenComposition(const cCompositionRequest& request) {
    if (Installed()) {
        Installed()(request);
        return;
    }
    // The report names the attachment file first, else the recipient. With both empty it reads
    // only "A new message cannot be opened…".
    const std::string what = !request.AttachmentFile.empty() ? request.AttachmentFile : request.To;
    ReportError("A new message" + (what.empty() ? std::string() : " for " + QuoteFailure(what)) +
                " cannot be opened: this build has no composition window.");
}
