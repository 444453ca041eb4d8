#pragma once

// The system's requests to end the program (SIGTERM, SIGHUP: a shutdown, a logout, a closed
// terminal, a service manager) handed to the event loop, so that the program can close the way
// it normally does instead of dying where it stands. One implementation per system, chosen in
// app/CMakeLists.txt.

#include <QObject>

#include <functional>
#include <memory>

namespace tallyglass {

// From now on each such request calls `onRequest` on the event loop's thread. Destroying the
// result puts the system's default handling back. Null when the requests cannot be caught (the
// program then ends on them as before).
std::unique_ptr<QObject> WatchTerminationSignals(std::function<void()> onRequest);

} // namespace tallyglass
