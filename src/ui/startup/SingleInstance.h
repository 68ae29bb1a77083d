// One running instance per user and settings folder. The first start listens on a
// local socket; a later start hands its request over (the hand-off file and the
// messages of app/HandOff.h) and ends.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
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
    // `handOffFile`) and returns true. The running instance takes the hand-off file as
    // soon as the message comes and says so; until then (or a short wait) later starts
    // wait, so none overwrites a hand-off not yet taken. Otherwise this process becomes the running
    // instance: a socket left by an instance that died is removed first. A failure
    // (a socket folder that is not private, an instance that does not answer) is
    // reported and the program goes on without the hand-off.
    bool HandOffOrListen(const StartupRequest& request, const std::string& handOffFile);

    // A received message with, for Compose, the request read from the hand-off file.
    using Handler = std::function<void(HandOffMessage, const StartupRequest&)>;
    // Where received messages go, in the order they came; those that came before a
    // handler was set are passed to it now.
    void SetHandler(Handler handler);

  private:
    void HandOff(QLocalSocket& socket, const StartupRequest& request);
    void Listen();
    void Accept();
    void Deliver(HandOffMessage message, const StartupRequest& request);

    std::string socketPath_;
    std::string handOffFile_;
    QLocalServer server_;
    Handler handler_;
    std::vector<std::pair<HandOffMessage, StartupRequest>> waiting_;
};
