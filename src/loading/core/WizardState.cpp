/*
 * Sends status and bar requests to the window thread through the dispatcher, and provides the
 * updater's two process-wide locks as function-local statics.
 */
#include "WizardState.h"

namespace lumio::loading {

void WizardState::RequestStatus(std::string ansiText) {
    // shared_from_this needs the state to be owned by a shared_ptr; the capture keeps it alive
    // until the queued call runs, and with no view set the request is dropped.
    dispatcher_->Post([self = shared_from_this(), text = std::move(ansiText)] {
        if (self->view_)
            self->view_->SetStatus(text);
    });
}

void WizardState::RequestBar(int position) {
    dispatcher_->Post([self = shared_from_this(), position] {
        if (self->view_)
            self->view_->SetBarPosition(position);
    });
}

std::mutex& ManifestLock() {
    static std::mutex lock;
    return lock;
}

std::mutex& ExtractLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace lumio::loading
