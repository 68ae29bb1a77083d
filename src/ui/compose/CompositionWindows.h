// The open composition windows of the program, and the ways into a new one.
#pragma once

#include <QString>
#include <vector>

class ICompositionHost;
class TfrmNewMessage;

// A new, hidden composition window over `host`, counted among the open windows.
TfrmNewMessage* NewCompositionWindow(ICompositionHost& host);
// The composition windows open now, in the order they were made.
std::vector<TfrmNewMessage*> OpenCompositionWindows();
// Asks each open composition window to close (each runs its own close query, in turn);
// false as soon as one stays open.
bool CloseCompositionWindows();
// A mailto: link followed in a message: a new composition with the link's fields.
void OpenMailtoLink(const QString& url);
