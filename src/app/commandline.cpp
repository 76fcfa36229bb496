#include "commandline.h"

#include <string_view>

CommandLine::CommandLine(int argc, const char *const *argv)
{
    for (int i = 1; i < argc && m_answer.empty(); ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            m_answer = "glimo " GLIMO_VERSION "\n";
        } else if (argument == "--help") {
            m_answer =
                "Usage: glimo [--help | --version]\n"
                "Shows a small panel above all other windows: five faces that each play a laugh,\n"
                "and a button that ends the program. It needs a graphical session (X11, or\n"
                "XWayland on Wayland).\n"
                "\n"
                "  --help     show this help and exit\n"
                "  --version  show the version and exit\n"
                "\n"
                "Other arguments are ignored, but for Qt's own options such as -display.\n";
        }
    }
}
