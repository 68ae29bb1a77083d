// An error sink for tests: installed for its lifetime, it keeps every report.
#pragma once

#include <string>
#include <vector>

#include "app/ErrorLog.h"

class CollectingErrorSink : public IErrorSink {
  public:
    CollectingErrorSink() { previous_ = SetErrorSink(this); }
    ~CollectingErrorSink() override { SetErrorSink(previous_); }
    CollectingErrorSink(const CollectingErrorSink&) = delete;
    CollectingErrorSink& operator=(const CollectingErrorSink&) = delete;

    void ShowError(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;

  private:
    IErrorSink* previous_;
};
