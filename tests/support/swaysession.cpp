/*
 * Runs a headless sway with a session bus and folders of its own, and drives it through
 * command-line tools. start() builds m_environment step by step, starts the bus, then sway, and
 * polls until sway answers; a failure on the way stops whatever already runs. From then on
 * message(), outputs(), the pointer methods and screenshot() go through run(), which hands
 * m_environment to the tool, so that environment alone decides which sway they reach.
 */
#include "swaysession.h"

#include "childprocess.h"
#include "testtime.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sched.h>

namespace {

// Applies to launching sway and again to waiting until it is ready, so start-up may take up to
// about twice as long.
const int StartTimeoutMs = TestTime::ms(10000);

// Sway run as root gives itself real-time scheduling, which on a small machine starves the
// program under test and the test itself.
void demote(qint64 pid)
{
    // SCHED_OTHER accepts no priority but 0.
    const sched_param normal{};
    // Scheduling belongs to each thread, not to the process, so every thread listed under task is
    // set back.
    const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        const pid_t id = pid_t(task.toLongLong());
        if (::sched_getscheduler(id) != SCHED_OTHER)
            ::sched_setscheduler(id, SCHED_OTHER, &normal);
    }
}

} // namespace

SwaySession::SwaySession() = default;

SwaySession::~SwaySession()
{
    stop();
}

// Works once per object: stop() leaves the runtime directory in m_home, and mkdir() fails when it
// already exists. error must not be null.
bool SwaySession::start(QString *error)
{
    if (!m_home.isValid()) {
        *error = QStringLiteral("cannot create a temporary directory for sway");
        return false;
    }
    m_runtimeDir = m_home.filePath(QStringLiteral("runtime"));
    if (!QDir().mkdir(m_runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *error = QStringLiteral("cannot create %1").arg(m_runtimeDir);
        return false;
    }
    m_environment = QProcessEnvironment::systemEnvironment();
    // Variables that point at the surrounding desktop would make sway or the program under test
    // open there instead of in this session.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "I3SOCK"})
        m_environment.remove(QString::fromLatin1(name));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir);
    m_environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    // Chosen before sway runs: sway creates its IPC socket at this path and swaymsg finds it
    // through the same variable.
    m_environment.insert(QStringLiteral("SWAYSOCK"), m_runtimeDir + QStringLiteral("/sway-ipc.sock"));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        // XDG_CONFIG_HOME, for example, becomes the folder xdg_config_home in m_home.
        const QString dir = m_home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        m_environment.insert(QString::fromLatin1(name), dir);
    }
    // The bus comes before sway so that sway gets its address. The environment handed over here
    // has no WAYLAND_DISPLAY yet, as the socket's name is known only once sway is up.
    if (!m_bus.start(m_environment, error)) {
        stop();
        return false;
    }
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    if (startCompositor(error) && waitUntilReady(error))
        return true;
    stop();
    return false;
}

bool SwaySession::startCompositor(QString *error)
{
    const QString config = m_home.filePath(QStringLiteral("sway.config"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // Outputs made later (create_output) take the same mode and place.
    file.write(QStringLiteral("xwayland disable\n"
                              "output * resolution %1x%2 position 0 0 scale 1\n"
                              "default_border none\n"
                              "focus_follows_mouse no\n")
                   .arg(OutputSize.width())
                   .arg(OutputSize.height())
                   .toUtf8());
    // Closing writes out the buffered text, which sway must find complete when it starts.
    file.close();

    // A copy, so that the WLR_ settings reach sway but not the clients that use environment().
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    m_sway = std::make_unique<QProcess>();
    m_sway->setProcessEnvironment(environment);
    m_sway->setStandardOutputFile(QProcess::nullDevice());
    // A file rather than a pipe: nobody has to drain it, and log() can read it while sway runs and
    // after it has ended.
    m_sway->setStandardErrorFile(m_home.filePath(QStringLiteral("sway.log")));
    setDiesWithTest(*m_sway);
    m_sway->start(QStringLiteral("sway"), {QStringLiteral("-c"), config});
    if (!m_sway->waitForStarted(StartTimeoutMs)) {
        *error = QStringLiteral("cannot run sway: %1").arg(m_sway->errorString());
        return false;
    }
    return true;
}

// Ready once its Wayland socket is there and it lists an active output over IPC.
bool SwaySession::waitUntilReady(QString *error)
{
    // The deadline is checked between tries, so a swaymsg that hangs can carry the wait past it.
    const QDeadlineTimer deadline(StartTimeoutMs);
    QString socket;
    QByteArray answer;
    while (!deadline.hasExpired()) {
        if (socket.isEmpty()) {
            // QDir::System is what makes entryList() include sockets. The name, such as wayland-1,
            // is kept for the following rounds.
            const QStringList sockets = QDir(m_runtimeDir).entryList({QStringLiteral("wayland-*")}, QDir::System);
            for (const QString &name : sockets) {
                if (!name.endsWith(QLatin1String(".lock")))
                    socket = name;
            }
        }
        // This works before WAYLAND_DISPLAY is set, because swaymsg needs only SWAYSOCK.
        if (!socket.isEmpty() && message({QStringLiteral("-t"), QStringLiteral("get_outputs")}, &answer)) {
            const QJsonArray outputs = QJsonDocument::fromJson(answer).array();
            // An output may be listed before it is enabled, and a client shown then would have
            // nowhere to appear.
            if (!outputs.isEmpty() && outputs.first().toObject().value(QLatin1String("active")).toBool()) {
                m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
                // Left until now because sway raises its priority during start-up; done earlier,
                // it could be undone.
                demote(m_sway->processId());
                return true;
            }
        }
        // Also the pause between two looks.
        if (m_sway->waitForFinished(50)) {
            *error = QStringLiteral("sway exited with code %1 during start-up; its log:\n%2").arg(m_sway->exitCode()).arg(log());
            return false;
        }
    }
    *error = QStringLiteral("sway was not ready within %1 ms (socket: %2, last answer: %3); its log:\n%4")
                 .arg(StartTimeoutMs)
                 .arg(socket.isEmpty() ? QStringLiteral("none") : socket)
                 .arg(QString::fromLocal8Bit(answer.left(500)))
                 .arg(log());
    return false;
}

// Sway goes first, while its bus still answers. After a failed start() this runs there and again
// in the destructor, so a null m_sway is passed over.
void SwaySession::stop()
{
    if (m_sway)
        endProcess(*m_sway);
    m_sway.reset();
    m_bus.stop();
}

bool SwaySession::runs() const
{
    return m_sway && m_sway->state() == QProcess::Running;
}

// Is 0 when there is no process, which SessionBus::signal() refuses.
qint64 SwaySession::pid() const
{
    return m_sway ? m_sway->processId() : 0;
}

bool SwaySession::message(const QStringList &arguments, QByteArray *output) const
{
    QByteArray answer;
    const bool ran = run(QStringList{QStringLiteral("swaymsg")} + arguments, &answer);
    if (output)
        *output = answer;
    return ran;
}

// Without an answer the text is no JSON array and the list comes out empty, just as for a sway
// with no outputs; only *ok tells the two apart.
QStringList SwaySession::outputs(bool *ok) const
{
    QByteArray answer;
    const bool answered = message({QStringLiteral("-t"), QStringLiteral("get_outputs")}, &answer);
    if (ok)
        *ok = answered;
    QStringList names;
    for (const QJsonValue &output : QJsonDocument::fromJson(answer).array())
        names << output.toObject().value(QLatin1String("name")).toString();
    return names;
}

// Positions are in sway's layout. As the configuration puts outputs at 0,0 with scale 1, they
// equal pixels of the picture: 640,400 is the middle of a 1280 x 800 output.
bool SwaySession::movePointer(QPoint position) const
{
    return message({QStringLiteral("seat"), QStringLiteral("seat0"), QStringLiteral("cursor"), QStringLiteral("set"),
                    QString::number(position.x()), QString::number(position.y())});
}

bool SwaySession::click(QPoint position) const
{
    const auto button = [this](const char *action) {
        return message({QStringLiteral("seat"), QStringLiteral("seat0"), QStringLiteral("cursor"),
                        QString::fromLatin1(action), QStringLiteral("button1")});
    };
    // Stops at the first command that fails, so the button is not pressed in the wrong place. True
    // means sway took the commands, not that a client has handled the click yet.
    return movePointer(position) && button("press") && button("release");
}

QImage SwaySession::screenshot(const QString &output, QString *error) const
{
    QByteArray picture;
    // The final "-" sends the picture to standard output. When grim fails, the same buffer is used
    // for the error text.
    if (!run({QStringLiteral("grim"), QStringLiteral("-o"), output, QStringLiteral("-t"), QStringLiteral("ppm"),
              QStringLiteral("-")},
             &picture)) {
        *error = QStringLiteral("grim could not take output %1: %2").arg(output, QString::fromLocal8Bit(picture.left(300)));
        return {};
    }
    QImage image = QImage::fromData(picture, "PPM");
    // The null image is returned with *error set; on success *error is left as it was.
    if (image.isNull())
        *error = QStringLiteral("grim gave %1 bytes that are no PPM picture").arg(picture.size());
    return image;
}

QString SwaySession::log() const
{
    QFile file(m_home.filePath(QStringLiteral("sway.log")));
    // Only the last 3000 bytes, to keep failure messages readable; empty when the file cannot be
    // opened, as before sway's first start.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(3000)) : QString();
}

bool SwaySession::run(const QStringList &command, QByteArray *output, int timeoutMs) const
{
    // The timeout passes through TestTime::ms() here, so callers give the plain figure and must
    // not convert it themselves.
    return runTool(m_environment, command, output, TestTime::ms(timeoutMs));
}
