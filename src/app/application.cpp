#include "application.h"

#include "hintstyle.h"
#include "sound/soundplayer.h"
#include "terminationsignals.h"
#include "tform1.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QStyle>
#include <QToolTip>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>

namespace {

QString programFileName()
{
    if (qApp)
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QStringLiteral("glimo");
}

QString errorKind(const std::exception &error)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString kind = QString::fromLatin1(status == 0 && name ? name : typeid(error).name());
    std::free(name);
    return kind;
}

QString &lastStartupWarning()
{
    static QString warning;
    return warning;
}

// Until the application object stands, a fatal message from Qt (no display, no platform
// plugin) would abort the program; it is reported as a start-up error instead, naming the
// cause Qt warned of just before ("could not connect to display") where there was one.
void startupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        if (type == QtWarningMsg)
            lastStartupWarning() = message.trimmed();
        qInstallMessageHandler(nullptr);
        qt_message_output(type, context, message);
        qInstallMessageHandler(startupMessageHandler);
        return;
    }
    QString cause = lastStartupWarning();
    if (cause.isEmpty())
        cause = message.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!cause.isEmpty())
        cause[0] = cause[0].toUpper();
    const QString text = Application::startupErrorText(QStringLiteral("EPlatformError"), cause);
    std::fprintf(stderr, "Application Error\n%s\n", qPrintable(text));
    std::fflush(stderr);
    std::_Exit(1);
}

void prepareEnvironment()
{
    // Pictures keep their pixel size: the layout adapts itself to the display.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Placement and the always-on-top band need X11; on Wayland that is XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationDisplayName(titleFor(programFileName()));
    setWindowIcon(mainIcon());
    setQuitOnLastWindowClosed(false);
    setStyle(new HintStyle);
    QToolTip::setFont(QApplication::font("QStatusBar"));
}

QString Application::titleFor(const QString &programFile)
{
    QString title = QFileInfo(programFile).fileName().section(QLatin1Char('.'), 0, 0);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title;
}

QString Application::messageText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString Application::startupErrorText(const QString &kind, const QString &message)
{
    const auto location = quintptr(&Application::run) & 0xffffffffu;
    const QString text = message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4")
        .arg(kind, programFileName(), QStringLiteral("%1").arg(location, 8, 16, QLatin1Char('0')).toUpper(), text);
}

QIcon Application::mainIcon(const QString &path)
{
    QImageReader reader(path, "ICO");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    return QIcon(QPixmap::fromImage(image));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
    } catch (const std::exception &error) {
        showException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showException(QStringLiteral("Unknown error"));
    }
    return false;
}

// While the box is open the panel leaves the always-on-top band so the box cannot hide under it.
void Application::showException(const QString &message)
{
    QWindow *panel = Form1 && Form1->isVisible() ? Form1->windowHandle() : nullptr;
    if (panel)
        panel->setFlag(Qt::WindowStaysOnTopHint, false);
    QMessageBox box(QMessageBox::Critical, applicationDisplayName(), messageText(message), QMessageBox::Ok, Form1);
    box.setWindowTitle(applicationDisplayName());
    box.exec();
    if (panel)
        panel->setFlag(Qt::WindowStaysOnTopHint, true);
}

int Application::run(int argc, char *argv[])
{
    prepareEnvironment();
    qInstallMessageHandler(startupMessageHandler);
    Application app(argc, argv);
    qInstallMessageHandler(nullptr);

    try {
        Form1 = new TForm1;
        Form1->setWindowTitle(applicationDisplayName());
        TerminationSignals *terminations = new TerminationSignals(&app);
        connect(terminations, &TerminationSignals::received, Form1, &QWidget::close);
        Form1->show();
        SoundPlayer::instance();
    } catch (const std::exception &error) {
        const QString text = startupErrorText(errorKind(error), QString::fromLocal8Bit(error.what()));
        std::fprintf(stderr, "Application Error\n%s\n", qPrintable(text));
        QMessageBox::critical(nullptr, QStringLiteral("Application Error"), text);
        delete Form1;
        Form1 = nullptr;
        return 1;
    }

    const int code = app.exec();

    Form1->hide();
    QToolTip::hideText();
    delete Form1;
    Form1 = nullptr;
    return code;
}
