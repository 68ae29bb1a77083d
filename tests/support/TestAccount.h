// The settings of one account of the test servers, and their writing into an accounts file.
#pragma once

#include <cstdint>
#include <string>

struct TestAccount {
    std::string name;      // the account name
    std::string fullName;  // the sender's name ("Name")
    std::string email = "me@example.org";
    std::string pop3Server = "127.0.0.1";
    uint16_t pop3Port = 0;  // 0: the default port
    std::string user;
    std::string password;
    std::string smtpServer = "127.0.0.1";
    uint16_t smtpPort = 0;  // 0: the default port
    bool leaveOnServer = false;
    bool doNotCheckMail = false;
    bool imap = false;          // the incoming server speaks IMAP (pop3Server, pop3Port)
    int incomingSecurity = 0;   // "POP3Security": 0 none, 1 STLS/STARTTLS, 2 TLS
    std::string trustedCAFile;  // the test server's certificate
};

// Adds `account` to the accounts file (by default that of the current locations).
void WriteTestAccount(const TestAccount& account, const std::string& accountsFile = "");
