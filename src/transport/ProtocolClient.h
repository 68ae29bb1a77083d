// What the POP3 and SMTP clients share: one connection, the error flag and the last
// reply, and the rule that a failed step closes the connection and then fires one
// OnError. `Derived` supplies the settings (Host, Security, TrustedCAFile, pump) and
// the events (OnLookup, OnConnecting, OnConnect, OnQuit, OnError, OnSendTextToSocket).
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

#include "transport/ClientSocket.h"
#include "transport/ProtocolReplies.h"
#include "transport/TransportError.h"
#include "transport/TransportSecurity.h"

template <typename Derived>
class TProtocolClient {
  public:
    // What the server may say at most (lines, replies, listings).
    TReplyLimits Limits;

    // Ends the running wait (from the pump, e.g. a Stop button) with error Cancelled.
    void Cancel() { socket_.Cancel(); }
    // Drops the connection without a goodbye: a POP3 server then deletes nothing.
    void Disconnect() { CloseSocket(); }

    bool Connected() const { return connected_; }
    bool ErrorFlag() const { return errorFlag_; }
    const std::string& LastStatus() const { return lastStatus_; }
    const std::string& LastReplyText() const { return lastReplyText_; }

  protected:
    // `text` as a port number; anything else gives `fallback`.
    static uint16_t PortNumber(const std::string& text, uint16_t fallback) {
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        bool ok =
            ec == std::errc() && ptr == text.data() + text.size() && value > 0 && value < 65536;
        return ok ? static_cast<uint16_t>(value) : fallback;
    }

    // Connects to Host and, with Security Tls, runs the handshake at once.
    void OpenSocket(uint16_t port, int connectTimeOut, int tlsTimeOut) {
        Derived& self = Self();
        socket_.SetPump(self.pump);
        socket_.SetTrustedCAFile(self.TrustedCAFile);
        if (self.OnLookup) self.OnLookup(self);
        if (self.OnConnecting) self.OnConnecting(self);
        socket_.Connect(self.Host, port, connectTimeOut);
        connected_ = true;
        if (self.OnConnect) self.OnConnect(self);
        if (self.Security == TransportSecurity::Tls) socket_.StartTls(self.Host, tlsTimeOut);
    }

    // Sends `text` and CR LF; the log shows `logText` instead when one is given.
    void SendCommand(const std::string& text, const std::string& logText, int timeOut) {
        socket_.Write(text + "\r\n", timeOut);
        Derived& self = Self();
        if (self.OnSendTextToSocket)
            self.OnSendTextToSocket(self, (logText.empty() ? text : logText) + "\r\n");
    }

    void CloseSocket() {
        socket_.Close();
        bool was = connected_;
        connected_ = false;
        if (was && Self().OnQuit) Self().OnQuit(Self());
    }

    void SignalError(int code) {
        errorFlag_ = true;
        CloseSocket();
        if (Self().OnError) Self().OnError(Self(), code, lastReplyText_);
    }

    // Runs one step of the dialogue; a failure of the connection itself ends it with
    // that failure's code and text.
    template <typename F>
    bool Guarded(F&& step) {
        try {
            return step();
        } catch (const ESocketError& e) {
            lastReplyText_ = e.what();
            SignalError(e.code());
            return false;
        }
    }

    ClientSocket socket_;
    bool connected_ = false;
    bool errorFlag_ = false;
    std::string lastStatus_;
    std::string lastReplyText_;

  private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};
