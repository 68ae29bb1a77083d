// One running instance per user and settings folder. The first start holds the
// settings folder (app/InstanceLock.h) and listens on a local socket; a later start
// hands its request over (the hand-off file and the messages of app/HandOff.h) and
// ends.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "app/HandOff.h"
#include "app/InstanceLock.h"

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
    // wait, so none overwrites a hand-off not yet taken. The running instance is found
    // by its socket, else (a start that sees another socket folder) through the socket
    // its hold on the settings folder names. Otherwise this process becomes the running
    // instance: it holds the settings folder and listens (a socket left by an instance
    // that died is removed first). A failure of the socket (a socket folder that is not
    // private, an instance that does not answer) is reported and the program goes on
    // without the hand-off, unless another program holds the settings folder: then it
    // is reported and true is returned, so that two programs never run on one folder.
    bool HandOffOrListen(const StartupRequest& request, const std::string& handOffFile);
    // After a true HandOffOrListen: the request was not handed over (this start failed).
    bool HandOffFailed() const { return handOffFailed_; }

    // A received message with, for Compose, the request read from the hand-off file.
    using Handler = std::function<void(HandOffMessage, const StartupRequest&)>;
    // Where received messages go, in the order they came; those that came before a
    // handler was set are passed to it now.
    void SetHandler(Handler handler);

  private:
    // Hands over through the socket at `path`; false when nobody answers there.
    bool HandOffAt(const QString& path, const StartupRequest& request);
    // Hands over to the holder of the settings folder, waiting a little for it to name
    // its socket; false when it never answers. Takes the folder (`state` Held) when the
    // holder lets it go meanwhile.
    bool HandOffToHolder(const StartupRequest& request, TInstanceLockState& state);
    void HandOff(QLocalSocket& socket, const StartupRequest& request);
    void Listen();
    void Accept();
    void Deliver(HandOffMessage message, const StartupRequest& request);

    std::string appDir_;
    std::string socketPath_;
    std::string handOffFile_;
    TInstanceLock folderLock_;
    bool handOffFailed_ = false;
    QLocalServer server_;
    Handler handler_;
    std::vector<std::pair<HandOffMessage, StartupRequest>> waiting_;
};
