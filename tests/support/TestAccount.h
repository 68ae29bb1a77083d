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
};

// Adds `account` to the accounts file (by default that of the current locations).
void WriteTestAccount(const TestAccount& account, const std::string& accountsFile = "");
