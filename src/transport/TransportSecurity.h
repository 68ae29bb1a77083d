// How a connection is protected; the values are those of the account keys
// "POP3Security" and "SMTPSecurity".
#pragma once

enum class TransportSecurity {
    None = 0,      // plain TCP
    StartTls = 1,  // plain TCP upgraded with STLS / STARTTLS before logging in
    Tls = 2,       // TLS from the first byte (ports 995, 465)
};

// Reads an account value; anything unknown counts as None.
inline TransportSecurity TransportSecurityFromInt(int value) {
    return value == 1   ? TransportSecurity::StartTls
           : value == 2 ? TransportSecurity::Tls
                        : TransportSecurity::None;
}
