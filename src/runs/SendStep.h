// The steps of a send run, in the order they come. Each step names the one that follows
// it, so a step of its own (a sign-in before connecting, a copy of each sent message kept
// elsewhere) goes in between without the others changing.
#pragma once

enum class TSendStep {
    Settings,       // reading the account's SMTP settings
    Connect,        // connecting to the server, greeting it and logging in
    HoldSentItems,  // opening "Sent Items" for the whole queue
    NextMessage,    // taking the next queued message, or ending the queue
    SendMessage,    // sending the message in hand and filing it
    EndQueue,       // making the filing durable, then QUIT
    CopyToServer,   // copies of the sent messages into the server's Sent folder, when wanted
    Finish,         // the end-of-run report
    Done,           // the run is over; never reported, the window may be gone by then
};
