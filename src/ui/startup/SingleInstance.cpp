/*
 * Decides at start-up whether this process hands its request to a running instance or becomes that
 * instance. HandOffOrListen tries the per-user socket under a lock file, then the socket that the
 * settings folder's holder published, and only then listens and publishes its own socket. Accept
 * decodes incoming messages as bytes arrive and answers each Compose once its hand-off file has
 * been read. Deliver passes messages to the handler, queueing them until SetHandler is called.
 */
#include "ui/startup/SingleInstance.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <cstdlib>
#include <memory>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"

namespace {

constexpr int kWaitMs = 800;  // a second start ends within a second
// A holder of the settings folder that has only just started names its socket soon.
constexpr int kHolderWaitMs = 3000;

}  // namespace

TSingleInstance::TSingleInstance(const std::string& appDir, QObject* parent)
    : QObject(parent), appDir_(appDir), folderLock_(appDir) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = InstanceFolder(runtime ? runtime : "", getuid());
    try {
        MakePrivateFolder(folder);
        socketPath_ = InstanceSocketPath(folder, appDir);
    } catch (const EFileError& e) {
        ReportError(e.what());
    }
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
}

TSingleInstance::~TSingleInstance() { server_.close(); }

bool TSingleInstance::HandOffOrListen(const StartupRequest& request,
                                      const std::string& handOffFile) {
    handOffFile_ = handOffFile;
    bool canListen = !socketPath_.empty();
    const QString path = QString::fromStdString(socketPath_);
    // Two starts at the same moment: the second waits until the first listens.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (canListen) {
        // tryLock waits at most 3000 ms, and the rest of the method goes on either way. The
        // QLockFile is released on return, after this start has handed off or begun listening.
        lock.tryLock(3000);
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(kWaitMs)) {
            HandOff(socket, request);
            return true;
        }
        // Refused means a socket file with no listener, and a missing server means nobody runs
        // yet. Any other error turns listening off for this start.
        if (socket.error() == QLocalSocket::ConnectionRefusedError) {
            QLocalServer::removeServer(path);  // left by an instance that died
        } else if (socket.error() != QLocalSocket::ServerNotFoundError) {
            ReportError("Another Post Rider does not answer: " +
                        socket.errorString().toStdString());
            canListen = false;
        }
    }
    // A program that sees another socket folder may hold this settings folder.
    TInstanceLockState state = folderLock_.TryLock();
    // The folder is held by a process that saw another socket folder, so the request goes through
    // the socket that process published. `state` may change to Held if the holder ends meanwhile.
    if (state == TInstanceLockState::HeldByAnother && HandOffToHolder(request, state)) return true;
    if (state == TInstanceLockState::HeldByAnother) {
        ReportError("Post Rider already runs on the settings folder '" + appDir_ +
                    "' and does not answer; this start ends.");
        handOffFailed_ = true;
        return true;
    }
    if (canListen) Listen();
    // Only a listening instance publishes its path in the folder lock, so the published socket is
    // one that was actually listening.
    if (server_.isListening()) folderLock_.Publish(socketPath_);
    return false;
}

bool TSingleInstance::HandOffAt(const QString& path, const StartupRequest& request) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kWaitMs)) return false;
    HandOff(socket, request);
    return true;
}

bool TSingleInstance::HandOffToHolder(const StartupRequest& request, TInstanceLockState& state) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kHolderWaitMs) {
        const std::string holder = folderLock_.HolderSocket();
        if (!holder.empty() && HandOffAt(QString::fromStdString(holder), request)) return true;
        state = folderLock_.TryLock();
        if (state != TInstanceLockState::HeldByAnother) return false;  // it has ended
        QThread::msleep(50);
    }
    return false;
}

void TSingleInstance::HandOff(QLocalSocket& socket, const StartupRequest& request) {
    std::vector<HandOffMessage> messages = HandOffMessagesFor(request);
    // Only a trailing Compose needs the hand-off file. If writing it fails, that message is
    // dropped and the others are still sent.
    if (!messages.empty() && messages.back() == HandOffMessage::Compose) {
        try {
            WriteHandOffFile(handOffFile_, request);
        } catch (const EFileError& e) {
            ReportError(QuoteFailure(e.what()) + " has occured while passing the request on.");
            messages.pop_back();
        }
    }
    const QByteArray bytes = QByteArray::fromStdString(EncodeHandOffMessages(messages));
    if (socket.write(bytes) != bytes.size() ||
        (!bytes.isEmpty() && !socket.waitForBytesWritten(kWaitMs))) {
        ReportError("The request could not be passed to the running Post Rider: " +
                    socket.errorString().toStdString());
        return;
    }
    // The running instance answers once it has taken the hand-off file.
    if (!messages.empty() && messages.back() == HandOffMessage::Compose) {
        // The reply's content is not checked. The wait only keeps this start, and so the lock
        // file, until the file is taken or kWaitMs passes.
        socket.waitForReadyRead(kWaitMs);
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWaitMs);
}

void TSingleInstance::Listen() {
    if (!server_.listen(QString::fromStdString(socketPath_))) {
        ReportError("Post Rider cannot receive requests from later starts: " +
                    server_.errorString().toStdString());
    }
}

void TSingleInstance::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Each connection has its own buffer, shared by both lambdas, so a message split across
        // reads is completed by a later drain.
        auto received = std::make_shared<std::string>();
        auto drain = [this, socket, received] {
            *received += socket->readAll().toStdString();
            for (HandOffMessage m : TakeHandOffMessages(*received)) {
                if (m != HandOffMessage::Compose) {
                    Deliver(m, {});
                    continue;
                }
                // The hand-off file is read before the Compose is echoed back, so the waiting
                // start can end and a next start may overwrite it.
                const StartupRequest request = TakeHandOffFile(handOffFile_);
                socket->write(QByteArray::fromStdString(EncodeHandOffMessages({m})));
                socket->flush();
                Deliver(m, request);
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, drain);
        // On disconnect the last bytes are drained before the socket is freed with deleteLater,
        // because it is still inside its own signal.
        connect(socket, &QLocalSocket::disconnected, this, [socket, drain] {
            drain();
            socket->deleteLater();
        });
        drain();
    }
}

void TSingleInstance::SetHandler(Handler handler) {
    handler_ = std::move(handler);
    // Queued messages are moved out before replay, so the queue ends empty and its messages arrive
    // in the order received.
    for (const auto& [message, request] : std::exchange(waiting_, {})) handler_(message, request);
}

void TSingleInstance::Deliver(HandOffMessage message, const StartupRequest& request) {
    if (handler_) {
        handler_(message, request);
    } else {
        waiting_.emplace_back(message, request);
    }
}
