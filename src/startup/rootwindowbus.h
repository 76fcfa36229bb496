#pragma once

#include <chrono>
#include <string>

// The accessibility bus address that the bus launcher leaves on the X root window (property
// AT_SPI_BUS), where Qt's accessibility bridge also looks for it on X11.
namespace RootWindowBus {

// Read from the default screen of DISPLAY; empty if there is no display, no such property, or no
// answer by the deadline.
std::string address(std::chrono::steady_clock::time_point deadline);

} // namespace RootWindowBus
