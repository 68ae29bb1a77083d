// How long an SMTP client waits, in ms.
#pragma once

struct TSmtpTimeOuts {
    int Reply = 15000;     // every wait for a reply
    int Data = 600000;     // the reply to the final "." (RFC 5321 4.5.3.2)
    int Connect = 30000;   // the connection
    int Command = 300000;  // a whole reply, however steadily its bytes come
};
