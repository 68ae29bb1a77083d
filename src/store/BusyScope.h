// Bookkeeping of TDataMain's one-operation-at-a-time rule (private to the data module).
#pragma once

#include "store/TDataMain.h"

// Marks an engine busy for the life of one operation. Refuses (EMailboxBusy) when the
// engine is already busy with an operation that a window event interrupted; an
// operation nested in the running one is allowed. When the last scope ends, work
// queued with WhenIdle runs.
class TDataMain::BusyScope {
  public:
    BusyScope(TDataMain& owner, const TQDB& engine) : owner_(owner) {
        owner_.EnsureIdle(engine);
        owner_.busy_.push_back({&engine, owner_.pumpDepth_});
    }
    ~BusyScope() {
        owner_.busy_.pop_back();
        if (owner_.busy_.empty()) owner_.RunIdleWork();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    TDataMain& owner_;
};

// Counts the pumps in progress, so that operations started from one can be told apart.
class TDataMain::PumpScope {
  public:
    explicit PumpScope(TDataMain& owner) : owner_(owner) { ++owner_.pumpDepth_; }
    ~PumpScope() { --owner_.pumpDepth_; }
    PumpScope(const PumpScope&) = delete;
    PumpScope& operator=(const PumpScope&) = delete;

  private:
    TDataMain& owner_;
};
