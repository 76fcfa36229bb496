#include "application.h"
#include "commandline.h"
#include "firstapproach.h"
#include "languagechoice.h"
#include "laughs.h"
#include "panelclaim.h"
#include "panel.h"
#include "soundplayer.h"
#include "startupchecks.h"
#include "terminationsignals.h"
#include "windowmanagerwatch.h"

#include <QGuiApplication>
#include <QToolTip>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

// What the sound server is told of the laughs' streams: the program's name, id and version as
// the application has them, the laughs' names as screen readers hear them, and the window they
// belong to.
SoundLabels soundLabels(const QWidget &panel)
{
    SoundLabels labels;
    labels.applicationName = QGuiApplication::applicationDisplayName();
    labels.applicationId = QGuiApplication::desktopFileName();
    for (const char *name : Laughs::Names)
        labels.clipNames.append(QCoreApplication::translate("Laughs", name));
    labels.version = QCoreApplication::applicationVersion();
    labels.windowId = QGuiApplication::desktopFileName() + QStringLiteral(".Panel");
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        labels.x11Window = panel.winId();
        labels.x11Display = qEnvironmentVariable("DISPLAY");
    }
    return labels;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const CommandLine commandLine(argc, argv); commandLine.asked()) {
        // The help is translated, which takes an application object. What Qt says as it makes
        // one (that the locale is not UTF-8, say) is no part of the answer.
        const QtMessageHandler previous = qInstallMessageHandler(silence);
        const QCoreApplication app(argc, argv);
        qInstallMessageHandler(previous);
        QTranslator translator;
        if (LanguageChoice::load(translator))
            QCoreApplication::installTranslator(&translator);
        std::fputs(commandLine.answer().toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }

    // The desktop's language; the start-up error of a panel without a display speaks it too.
    QTranslator translator;
    const bool translated = LanguageChoice::load(translator);
    StartupChecks checks;
    PanelClaim claim;
    claim.claim(checks.platform(), checks.deadline());
    if (claim.outcome() == PanelClaim::Outcome::HeldElsewhere) {
        // This program's panel runs on this display already and was asked to come to the front.
        // The start-up checks may still be at work on their thread, which ending here leaves alone.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    Application app(argc, argv, checks.apply(), StartupErrorHandler(checks.platform(), translated ? &translator : nullptr));
    if (translated)
        QCoreApplication::installTranslator(&translator);

    std::unique_ptr<SoundPlayer> player;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<TerminationSignals> terminations;
    try {
        // The sound side (libpulse, its thread, the server) is set up when someone comes near
        // the panel, well before the first click can arrive; a panel left alone does without.
        player = std::make_unique<SoundPlayer>();
        panel = std::make_unique<Panel>();
        QObject::connect(panel.get(), &Panel::clipRequested, panel.get(), [sound = player.get()](int clip) {
            sound->start();
            sound->play(clip);
        });
        app.setMainWindow(panel.get());
        terminations = std::make_unique<TerminationSignals>();
        QObject::connect(terminations.get(), &TerminationSignals::received, panel.get(), &QWidget::close);
        panel->show();
        player->setLabels(soundLabels(*panel));
        new WindowManagerWatch(panel->windowHandle());
        claim.setPanel(panel.get());
        QObject::connect(&claim, &PanelClaim::raiseRequested, &app, &Application::raiseMainWindow);
        QObject::connect(new FirstApproach(panel->windowHandle()), &FirstApproach::approached,
                         [sound = player.get()] { sound->start(); });
    } catch (const std::exception &error) {
        app.reportStartupError(error);
        return 1;
    }

    const int code = app.exec();
    panel->hide();
    QToolTip::hideText();
    terminations.reset();
    panel.reset();
    player.reset();
    return app.finish(code);
}
