// What the fetch and send runs report to the windows that show them. The runs do the
// work; a window (or the command line, or a test) implements the observer and only
// shows what it is told. Every method has a do-nothing default, so an observer
// overrides only what it shows.
//
// All calls come on the thread that runs the run (the user-interface thread), in the
// order the events happen. An observer must not destroy the run from inside a call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runs/SendStep.h"

// Colours of the communication log.
enum class TLogColour {
    Black,  // the run's own lines
    Green,  // text received from the server; "already downloaded"
    Blue,   // text sent to the server; the subject line of a fetched message
    Red,    // "Stopping all running tasks"
};

// State pictures of a task line.
enum TTaskImage : int {
    tiWaiting = 0,     // queued, not started
    tiInProgress = 1,  // running now
    tiFinished = 2,    // done
    tiFailed = 3,      // failed, skipped or stopped
};

// Pictures of the tray icon; the main window shows them with the hint text.
enum TTrayImage : int {
    trNoNewMail = 28,
    trBusy = 29,
    trNewMail = 30,
    trErrors = 31,
};

// The operation a run shows when it ends with errors and its window stays open.
inline constexpr char kFinishedWithErrors[] = "Finished with errors.";

// Events both runs report.
class IRunObserver {
  public:
    virtual ~IRunObserver() = default;

    // A task line was added (index counts from 0) with picture tiWaiting.
    virtual void TaskAdded(int /*index*/, const std::string& /*text*/) {}
    virtual void TaskImageChanged(int /*index*/, int /*image*/) {}
    // The operation label; the fetch run also shows it in the main window's first
    // status panel.
    virtual void OperationChanged(const std::string& /*text*/) {}
    // "Connecting...", "Connected", "Disconnected".
    virtual void ConnectionStatusChanged(const std::string& /*text*/) {}
    // One line of the communication log, without its line end.
    virtual void LogLine(const std::string& /*text*/, TLogColour /*colour*/) {}
    // A line of the Errors list (picture 3).
    virtual void ErrorAdded(const std::string& /*text*/) {}
    // The progress bar and "n%".
    virtual void ProgressChanged(int /*percent*/) {}
    // The main window's status panel that belongs to the run (the fetch run the first
    // panel, a send run the second).
    virtual void MainStatusChanged(const std::string& /*text*/) {}
    // The main window's tray icon picture (TTrayImage) and hint.
    virtual void TrayStateChanged(int /*image*/, const std::string& /*hint*/) {}
    // An event sound: the file itself when `byFile`, else a key of the options section
    // "Sounds". The default plays it through PlayEventSound.
    virtual void PlaySound(const std::string& name, bool byFile);
    // Lets pending window events run (Stop, Hide, close requests). Called between the
    // steps of a run and at least every 50 ms while a server is awaited.
    virtual void Pump() {}
    // The window is shown (a send run shows its window when it starts).
    virtual void ShowRun() {}
    // The run has ended. `keepOpen`: the window stays open on its Errors page until the
    // user closes it; otherwise it closes now.
    virtual void RunFinished(bool /*keepOpen*/) {}
};

// The fetch window's own labels and hand-offs.
class IFetchObserver : public IRunObserver {
  public:
    // `CurrentAccountLabel`.
    virtual void CurrentAccountChanged(const std::string& /*account*/) {}
    // The summary labels (both empty: cleared).
    virtual void SummaryChanged(const std::string& /*from*/, const std::string& /*subject*/) {}
    // "SendMailAfterFetch": sends everything in "Unsent" (the main window's routine).
    // Returns whether sending started; when it did not, the run hangs up instead.
    virtual bool SendUnsentAfterFetch() { return false; }
};

class TSendRun;

// The send window's own labels.
class ISendObserver : public IRunObserver {
  public:
    // The run has entered `step` (every step but Done).
    virtual void StepChanged(TSendStep /*step*/) {}
    // `AccountUsedLabel`.
    virtual void AccountUsedChanged(const std::string& /*account*/) {}
    // `TotalMsgsLabel`: the queue length.
    virtual void QueueLengthChanged(int /*count*/) {}
    // `CurrentMsgLabel`: the number (from 1) of the message being sent.
    virtual void CurrentMessageChanged(int /*number*/) {}
    // The encoding of an attachment of the message being sent: started (the file's
    // name and size in bytes), its progress in percent, finished.
    virtual void EncodeStarted(const std::string& /*fileName*/, int64_t /*bytes*/) {}
    virtual void EncodeProgressChanged(int /*percent*/) {}
    virtual void EncodeFinished() {}
};

// Makes the send windows: one per send run, created when the run is created. The
// window may keep the run (shared) as long as it shows it; the run calls the observer
// until it has finished and never after the window released it.
class ISendWindows {
  public:
    virtual ~ISendWindows() = default;
    // The observer of a new run (not owned by the run; null: nothing is shown). It must
    // stay valid until ReleaseSendWindow.
    virtual ISendObserver* CreateSendWindow(const std::shared_ptr<TSendRun>& run) = 0;
    // The registry no longer holds the run (it has ended, or it was closed).
    virtual void ReleaseSendWindow(const std::shared_ptr<TSendRun>& /*run*/) {}
};
