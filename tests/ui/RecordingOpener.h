// An opener that keeps the compositions asked for instead of opening windows.
#pragma once

#include <vector>

#include "personal/CompositionRequest.h"
#include "ui/widgets/CompositionOpener.h"

struct RecordingOpener : ICompositionOpener {
    void OpenComposition(const cCompositionRequest& request) override {
        requests.push_back(request);
    }
    std::vector<cCompositionRequest> requests;
};
