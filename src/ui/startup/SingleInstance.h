// One running instance per user and settings folder. The first start listens on a
// local socket; a later start hands its request over (the hand-off file and the
// messages of app/HandOff.h) and ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "app/HandOff.h"

class TSingleInstance : public QObject {
    Q_OBJECT
  public:
    // The instance of the settings folder `appDir`: the socket lies in the private
    // folder under $XDG_RUNTIME_DIR (else /tmp), created when missing.
    explicit TSingleInstance(const std::string& appDir, QObject* parent = nullptr);
    // Stops listening; the socket file goes with it.
    ~TSingleInstance() override;

    const std::string& SocketPath() const { return socketPath_; }

    // When another instance runs, hands `request` to it (the composition fields through
    // `handOffFile`) and returns true. Otherwise this process becomes the running
    // instance: a socket left by an instance that died is removed first. A failure
    // (a socket folder that is not private, an instance that does not answer) is
    // reported and the program goes on without the hand-off.
    bool HandOffOrListen(const StartupRequest& request, const std::string& handOffFile);

    // Where received messages go, in the order they came; those that came before a
    // handler was set are passed to it now.
    void SetHandler(std::function<void(HandOffMessage)> handler);

  private:
    bool HandOff(const StartupRequest& request, const std::string& handOffFile);
    void Listen();
    void Accept();
    void Deliver(const std::vector<HandOffMessage>& messages);

    std::string socketPath_;
    QLocalServer server_;
    std::function<void(HandOffMessage)> handler_;
    std::vector<HandOffMessage> waiting_;
};
