#pragma once

#include <memory>

#include "Dispatcher.h"

namespace lumio::platform {

// The dispatcher of a Qt window: workers' calls are queued and run by the window thread's event
// loop (modal message boxes included, since they run the loop too). The queue is reached through
// a weak pointer, so a wake-up that arrives after the window is gone finds nothing.
std::shared_ptr<QueueDispatcher> MakeEventLoopDispatcher();

}  // namespace lumio::platform
