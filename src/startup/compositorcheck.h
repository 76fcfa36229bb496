#pragma once

#include "platformcheck.h"

#include <chrono>
#include <string>

// The session's Wayland compositor asked, with a deadline, which globals it offers: a layer shell,
// and whether it is KWin. Its socket is connected here, never taken from WAYLAND_SOCKET.
namespace CompositorCheck {

// The socket WAYLAND_DISPLAY names (relative to XDG_RUNTIME_DIR unless absolute); empty if none.
std::string environmentSocket();

PlatformCheck::Compositor ask(const std::string &socketPath, std::chrono::steady_clock::time_point deadline);

} // namespace CompositorCheck
