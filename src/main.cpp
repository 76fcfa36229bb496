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
#include <optional>

namespace {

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
    if (const std::optional<int> answered = CommandLine::answer(argc, argv))
        return *answered;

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

    int code = 0;
    try {
        // The sound side (libpulse, its thread, the server) is set up when someone comes near
        // the panel, well before the first click can arrive; a panel left alone does without.
        SoundPlayer player;
        Panel panel;
        TerminationSignals terminations;
        QObject::connect(&panel, &Panel::clipRequested, &panel, [&player](int clip) {
            player.start();
            player.play(clip);
        });
        QObject::connect(&terminations, &TerminationSignals::received, &panel, &QWidget::close);
        QObject::connect(&claim, &PanelClaim::raiseRequested, &app, &Application::raiseMainWindow);
        app.setMainWindow(&panel);
        panel.show();
        player.setLabels(soundLabels(panel));
        new WindowManagerWatch(panel.windowHandle());
        claim.setPanel(&panel);
        QObject::connect(new FirstApproach(panel.windowHandle()), &FirstApproach::approached,
                         [&player] { player.start(); });

        code = app.exec();
        // The window and its hint go before the rest, which goes in the reverse order of its making.
        panel.hide();
        QToolTip::hideText();
    } catch (const std::exception &error) {
        app.reportStartupError(error);
        return 1;
    }
    return app.finish(code);
}
