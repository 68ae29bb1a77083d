// What the data module finishes at the open of a mailbox after a program was cut off:
// a move between two mailboxes whose commits did not both happen.
#include "app/ErrorLog.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/MoveRecord.h"
#include "store/TDataMain.h"

bool TDataMain::FinishMove(TQDB& source, TQDB& target, const TMoveRecord& record, int& finished,
                           int& stayed) {
    finished = stayed = 0;
    for (const auto& [sourceKey, targetKey] : record.Keys) {
        cPR3Message inSource;
        cPR3Message inTarget;
        if (!FetchMessage(source, sourceKey, -1, true, inSource)) continue;  // moved already
        if (!FetchMessage(target, targetKey, -1, true, inTarget) ||
            !SameMovedMessage(inSource, inTarget)) {
            ++stayed;  // the move did not reach the target: the message stays
            continue;
        }
        if (DeleteMessage(source, sourceKey, TCommit::Later)) ++finished;
    }
    return finished == 0 || CommitMailbox(source);
}

void TDataMain::FinishInterruptedMove(const std::string& path) {
    TMoveRecord record;
    if (finishingMove_ || !ReadMoveRecord(path, record)) return;
    // A mailbox deleted since has nothing to give or take: the record goes.
    if (!FileExists(ContainerPath(record.Source)) || !FileExists(ContainerPath(record.Target))) {
        RemoveMoveRecord(record);
        return;
    }
    finishingMove_ = true;
    TQDBRef source;
    TQDBRef target;
    int finished = 0;
    int stayed = 0;
    bool done = OpenMailbox(record.Source, "FinishMove", source) &&
                OpenMailbox(record.Target, "FinishMove", target) &&
                FinishMove(*source, *target, record, finished, stayed);
    if (target) CloseMailbox(target);
    if (source) CloseMailbox(source);
    finishingMove_ = false;
    const std::string what = "A move of " + std::to_string(record.Keys.size()) +
                             " message(s) from " + record.Source + " to " + record.Target +
                             " was cut off";
    if (!done) {
        ReportError(what + " and cannot be finished now; it will be at the next open.");
        return;
    }
    RemoveMoveRecord(record);
    if (finished > 0) {
        ReportError(what + "; it has been finished: " + std::to_string(finished) +
                    " message(s) left " + record.Source + ".");
    }
    if (stayed > 0) {
        ReportError(what + " before it reached " + record.Target + "; " + std::to_string(stayed) +
                    " message(s) stayed in " + record.Source + ".");
    }
}
