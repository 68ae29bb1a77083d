// The one way into a new composition window. Every start-up request to compose (the
// command line, a later start's hand-off) goes through OpenComposition; the window
// that carries the request out plugs itself in with SetCompositionOpener.
#pragma once

#include <functional>

#include "personal/CompositionRequest.h"

using CompositionOpener = std::function<void(const cCompositionRequest&)>;

// Installs `opener` (empty: none) and returns the one installed before.
CompositionOpener SetCompositionOpener(CompositionOpener opener);
// Whether an opener is installed.
bool HasCompositionOpener();
// Opens a composition for `request`. Without an opener the request is reported, so
// it is never dropped without notice.
void OpenComposition(const cCompositionRequest& request);
