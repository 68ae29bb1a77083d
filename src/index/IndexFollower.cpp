/*
 * Registers a commit listener that asks the keeper to sync each committed mailbox, and removes the
 * listener on destruction.
 */
#include "index/IndexFollower.h"

#include "index/IndexKeeper.h"
#include "qdb/TQDB.h"
#include "store/TDataMain.h"

TIndexFollower::TIndexFollower(TDataMain& data, TIndexKeeper& keeper)
    : data_(data), listener_(data.AddCommitListener([&keeper](const TQDB& engine) {
          keeper.Request(engine.FileName());
      })) {}

TIndexFollower::~TIndexFollower() { data_.RemoveCommitListener(listener_); }
