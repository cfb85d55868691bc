#pragma once

#include <atomic>
#include <memory>

#include "WorkerThread.h"

namespace lumio::vidora {

// TClearMemory: one working-set trim, started by the window every 5 seconds. It shares the
// window's closing flag, so a trim started just before the close sees it and does nothing even
// when the window is already gone.
class TClearMemory : public platform::WorkerThread {
public:
    explicit TClearMemory(std::shared_ptr<const std::atomic<bool>> closing);

protected:
    void Execute() override;

private:
    std::shared_ptr<const std::atomic<bool>> closing_;
};

}  // namespace lumio::vidora
