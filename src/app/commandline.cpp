#include "commandline.h"

#include "application.h"
#include "languagechoice.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QStringList>

#include <cstdio>

namespace {

// The parser's own words, translated with the program's texts.
[[maybe_unused]] constexpr const char *ParserTexts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Usage: %1"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "[options]"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Options:"),
};

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

CommandLine::CommandLine(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringLiteral("help")));
    parser.addOption(QCommandLineOption(QStringLiteral("version")));
    // Unknown arguments are Qt's (-display, say) or ignored.
    parser.parse(arguments);
    const QStringList given = parser.optionNames();
    if (!given.isEmpty())
        m_asked = given.first() == QLatin1String("help") ? Help : Version;
}

QString CommandLine::text() const
{
    switch (m_asked) {
    case Version:
        return QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
               + QLatin1Char('\n');
    case Help: {
        QCommandLineParser parser;
        parser.setApplicationDescription(QCoreApplication::translate(
            "CommandLine", "Shows a small panel above all other windows: five faces that each play a laugh,\n"
                           "and a button that ends the program. It needs a graphical session (X11, or on\n"
                           "Wayland XWayland or a compositor with layer surfaces). Other arguments are\n"
                           "ignored, but for Qt's own options such as -display."));
        parser.addOption(QCommandLineOption(QStringLiteral("help"),
                                            QCoreApplication::translate("CommandLine", "Show this help and exit.")));
        parser.addOption(QCommandLineOption(QStringLiteral("version"),
                                            QCoreApplication::translate("CommandLine", "Show the version and exit.")));
        return parser.helpText();
    }
    case Nothing:
        break;
    }
    return {};
}

int CommandLine::answer(int &argc, char **argv) const
{
    // The help is translated, which takes an application object. What Qt says as it makes one
    // (that the locale is not UTF-8, say) is no part of the answer.
    const QtMessageHandler previous = qInstallMessageHandler(silence);
    const QCoreApplication app(argc, argv);
    qInstallMessageHandler(previous);
    Application::setIdentity();
    QTranslator translator;
    if (LanguageChoice::load(translator))
        QCoreApplication::installTranslator(&translator);
    std::fputs(text().toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
