#include "commandline.h"

#include "application.h"
#include "languagechoice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace {

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

std::optional<int> CommandLine::answer(int &argc, char **argv)
{
    // Started as the desktop starts it, with no arguments, there is nothing to answer, and no
    // application object is made for nothing.
    if (argc < 2)
        return std::nullopt;
    // The answers are translated, which takes an application object. What Qt says as it makes
    // one (that the locale is not UTF-8, say) is no part of them.
    const QtMessageHandler previous = qInstallMessageHandler(silence);
    const QCoreApplication app(argc, argv);
    qInstallMessageHandler(previous);
    Application::setIdentity();
    QTranslator ours;
    if (LanguageChoice::load(ours))
        QCoreApplication::installTranslator(&ours);
    // Qt's words for the parser's parts and its own options, where its translations are installed.
    QTranslator qts;
    if (LanguageChoice::load(qts, QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral("qtbase_")))
        QCoreApplication::installTranslator(&qts);

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "Shows a small panel above all other windows: five faces that each play a laugh,\n"
                       "and a button that ends the program. It needs a graphical session (X11, or on\n"
                       "Wayland XWayland or a compositor with layer surfaces). Other arguments are\n"
                       "ignored, but for Qt's own options such as -display."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Unknown arguments are Qt's (-display, say) or ignored.
    parser.parse(QCoreApplication::arguments());
    QString text;
    for (const QString &given : parser.optionNames()) {
        if (help.names().contains(given)) {
            text = parser.helpText();
        } else if (version.names().contains(given)) {
            text = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                   + QLatin1Char('\n');
        } else if (given == QLatin1String("help-all")) {
            // Qt's own options too, as only Qt's processing of the arguments prints them; it ends
            // the program.
            parser.process({QCoreApplication::arguments().constFirst(), QStringLiteral("--help-all")});
        }
        if (!text.isEmpty())
            break;
    }
    if (text.isEmpty())
        return std::nullopt;
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
