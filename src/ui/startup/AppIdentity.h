// The names the program gives itself on the desktop.
#pragma once

// Sets the application's name to the program's title, "Post Rider". It sets no display
// name on purpose: with one set, Qt's window systems append " — " and that name to every
// window title that does not already end with it, so "Halvorn Post Rider v3.56 - [Inbox]"
// would read "Halvorn Post Rider v3.56 - [Inbox] — Post Rider" in the title bar. Without
// one, every window shows exactly the title it was given.
void SetApplicationIdentity();
