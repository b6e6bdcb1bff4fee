// The window manager's close requests that Qt drops while a modal dialog blocks the window (the
// configuration sheet, a run's question, a file dialog): they are noted instead, so that the
// window can close once the command that opened the dialog has ended.
#pragma once

#include <functional>

class QObject;
class QWidget;

// Calls blocked() for each close request of window that arrives while a modal dialog is open.
// The watch ends with owner. On platforms other than X11 it does nothing.
void WatchBlockedCloseRequests(QWidget* window, QObject* owner, std::function<void()> blocked);
