#pragma once

namespace lumio::platform {

// Gives memory the process no longer uses back to the system (the working-set trim).
void TrimProcessMemory();

}  // namespace lumio::platform
