/*
 * Builds a QueueDispatcher whose wake-up posts a queued call to the application object, so
 * RunPending runs on the Qt event loop's thread; with no application instance, nothing is posted.
 */
#include "EventLoopDispatcher.h"

#include <QCoreApplication>

namespace lumio::platform {

std::shared_ptr<QueueDispatcher> MakeEventLoopDispatcher() {
    // The wake-up must reach the dispatcher that holds it. A shared cell with a weak pointer lets
    // the lambda exist first and be filled in afterwards, with no ownership cycle.
    auto self = std::make_shared<std::weak_ptr<QueueDispatcher>>();
    auto wake = [self] {
        if (auto* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [weak = *self] {
                    if (auto dispatcher = weak.lock())
                        dispatcher->RunPending();
                },
                Qt::QueuedConnection);
        }
    };
    auto dispatcher = std::make_shared<QueueDispatcher>(wake);
    *self = dispatcher;  // before any worker exists, so no wake-up reads it meanwhile
    return dispatcher;
}

}  // namespace lumio::platform
