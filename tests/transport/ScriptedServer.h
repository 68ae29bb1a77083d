// A one-connection server on the loopback address that plays a script, for the byte-exact cases a
// real server cannot be made to produce: each step waits for the line the client
// should send, then writes each piece separately with a pause between them, so one
// reply arrives in several reads, or several replies in one read.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedServer {
  public:
    // `expect` values that are no line: read nothing first; read any one line.
    static constexpr const char* kNoLine = "<no line>";
    static constexpr const char* kAnyLine = "<any line>";
    // Read the lines of a message after DATA, up to and with the line ".".
    static constexpr const char* kMessageData = "<message data>";

    struct Step {
        std::string expect;               // the line the client sends first
        std::vector<std::string> pieces;  // written one by one
        int pauseMs = 60;                 // before each piece but the first
        int repeat = 1;                   // the pieces are written this many times over
        bool hangUp = false;              // close the connection after the pieces
    };

    // Listens on 127.0.0.1, or on ::1 when `ipv6` is set.
    explicit ScriptedServer(std::vector<Step> script, bool ipv6 = false);
    // Waits for the script to end (at most a few seconds) and closes.
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    uint16_t Port() const { return port_; }
    // The lines the client sent, without CR LF.
    std::vector<std::string> Received();
    // Waits until the client closed the connection or the script broke off.
    void Finish();

  private:
    void Play();
    bool ReadLine(int fd, std::string& line);

    std::vector<Step> script_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::string pending_;
};
