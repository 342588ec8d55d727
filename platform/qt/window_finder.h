// Bringing another program's window forward, in place of looking up a top-level window by its
// class name and making it the foreground window. Each program's main window registers itself
// under its class name ("TForm1") on a per-user local socket; the finder connects to one such
// window and asks it to come forward (a hidden window stays hidden).
#pragma once

#include <QString>

class QWidget;

namespace tivoran::platform {

// Makes `window` findable under `className` for the life of the process.
void RegisterFindableWindow(QWidget* window, const QString& className);
// Asks one window registered under `className` by another process to come forward.
// True when one answered.
bool BringForwardWindowOfClass(const QString& className);

}  // namespace tivoran::platform
