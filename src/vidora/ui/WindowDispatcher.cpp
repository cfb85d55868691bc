/*
 * Builds a QueueDispatcher whose wake-up posts a queued call through the Qt application object, so
 * RunPending runs on that object's thread. The wake-up reaches the dispatcher only by a weak
 * reference, so it never keeps it alive.
 */
#include "WindowDispatcher.h"

#include <QCoreApplication>

namespace lumio::vidora {

std::shared_ptr<platform::QueueDispatcher> MakeWindowDispatcher() {
    // The wake-up must exist before the dispatcher it points to, so the weak reference lives in a
    // shared box that is filled after construction.
    auto self = std::make_shared<std::weak_ptr<platform::QueueDispatcher>>();
    auto wake = [self] {
        // Without an application object a wake-up is dropped.
        if (auto* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [weak = *self] {
                    // The dispatcher may be gone by the time the queued call runs; then nothing
                    // happens.
                    if (auto dispatcher = weak.lock())
                        dispatcher->RunPending();
                },
                Qt::QueuedConnection);
        }
    };
    auto dispatcher = std::make_shared<platform::QueueDispatcher>(wake);
    *self = dispatcher;  // before any worker exists, so no wake-up reads it meanwhile
    return dispatcher;
}

}  // namespace lumio::vidora
