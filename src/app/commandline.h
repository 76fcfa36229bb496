#pragma once

#include <optional>

// The questions the program answers without a display, with Qt's own options: --help (-h),
// --help-all and --version (-v), the first given winning, in the desktop's language with Qt's
// own words for its parts. Every other argument is left to Qt or ignored.
namespace CommandLine {

// Prints the answer to a question asked on the command line and returns the exit status; nothing
// if none was asked. Call before any application object exists.
std::optional<int> answer(int &argc, char **argv);

} // namespace CommandLine
