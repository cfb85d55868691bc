#include "ClearMemoryThread.h"

#include "MemoryTrim.h"

namespace lumio::vidora {

TClearMemory::TClearMemory(std::shared_ptr<const std::atomic<bool>> closing)
    : closing_(std::move(closing)) {}

void TClearMemory::Execute() {
    if (closing_ && closing_->load()) {
        return;
    }
    try {
        platform::TrimProcessMemory();
    } catch (...) {
        // The trim is a courtesy to the system; its failure changes nothing for the user.
    }
}

}  // namespace lumio::vidora
