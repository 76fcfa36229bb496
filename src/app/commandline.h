#pragma once

#include <string>

// The two questions the program answers without a display: --version and --help. Every other
// argument is left to Qt or ignored.
class CommandLine
{
public:
    CommandLine(int argc, const char *const *argv);

    // What to print on standard output before ending with 0; empty to start the panel.
    const std::string &answer() const { return m_answer; }

private:
    std::string m_answer;
};
