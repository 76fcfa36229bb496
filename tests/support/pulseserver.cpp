/*
 * Runs a pulseaudio daemon out of a temporary directory and records what its null sink plays. The
 * directory ties the parts together: start() has the socket and the log placed there,
 * clientEnvironment() points pactl and parec at that socket, and parec's output goes to the raw
 * file that recording() reads back. stop() ends the recorder before the server it is connected to.
 * The static functions work on sample lists alone and need no server.
 */
#include "pulseserver.h"

#include "testtime.h"

#include "childprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>

namespace {

QString socketBase()
{
    // A unix socket path must stay under 108 bytes.
    const QString tmp = QDir::tempPath();
    // At most 59 characters here, 19 for the directory name and 7 for "/native" make 85, which
    // leaves room below the limit.
    return tmp.size() < 60 ? tmp : QStringLiteral("/tmp");
}

QList<qint16> samplesFrom(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The file may be read while parec is still writing it, so an odd last byte is left out: 7
    // bytes give 3 samples.
    QList<qint16> samples(bytes.size() / 2);
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const auto lo = quint8(bytes[2 * i]);
        const auto hi = quint8(bytes[2 * i + 1]);
        // Put together by hand from little-endian bytes, whatever the byte order of the host: 0x00
        // 0x80 becomes 0x8000, which is -32768. The quint8 casts above keep a negative char from
        // spreading its sign into the other byte.
        samples[i] = qint16(quint16(lo | (hi << 8)));
    }
    return samples;
}

} // namespace

PulseServer::PulseServer(int sinkRate, int sinkChannels)
    : m_rate(sinkRate), m_channels(sinkChannels),
      m_dir(socketBase() + QStringLiteral("/glimo-pulse-XXXXXX"))
{
    // The client file has to exist before a client is pointed at it. Without "autospawn = no" a
    // client that finds no server could start one of its own, and a test of a dead server would
    // then talk to that one.
    if (m_dir.isValid()) {
        QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
        QDir(m_dir.path()).mkpath(QStringLiteral("state"));
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QFile conf(path(QStringLiteral("client.conf")));
        if (conf.open(QIODevice::WriteOnly))
            conf.write("autospawn = no\n");
    }
}

PulseServer::~PulseServer()
{
    stop();
}

QString PulseServer::path(const QString &name) const
{
    return m_dir.path() + QLatin1Char('/') + name;
}

QString PulseServer::serverAddress() const
{
    return QStringLiteral("unix:") + path(QStringLiteral("native"));
}

QProcessEnvironment PulseServer::clientEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), path(QStringLiteral("client.conf")));
    return env;
}

void PulseServer::exportToThisProcess() const
{
    qputenv("PULSE_SERVER", serverAddress().toUtf8());
    qputenv("PULSE_CLIENTCONFIG", path(QStringLiteral("client.conf")).toUtf8());
}

QList<int> PulseServer::sinkInputs(bool *ok) const
{
    QProcess pactl;
    pactl.setProcessEnvironment(clientEnvironment());
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    // The time limit matters with a paused server, which accepts no request and would leave pactl
    // waiting. The exit code means something just after a normal exit, hence the order of the
    // tests.
    const bool answered = pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit
            && pactl.exitCode() == 0;
    if (ok)
        *ok = answered;
    // The empty list returned here looks the same as that of a server with no streams; ok tells
    // the two apart.
    if (!answered) {
        endProcess(pactl);
        return {};
    }
    QList<int> indexes;
    for (const QByteArray &line : pactl.readAllStandardOutput().split('\n')) {
        // The output ends with a newline, so the split leaves an empty last piece. The index is
        // the first field of the tab-separated line.
        if (!line.isEmpty())
            indexes.append(line.split('\t').first().toInt());
    }
    return indexes;
}

QString PulseServer::logTail() const
{
    QFile log(path(QStringLiteral("server.log")));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = log.readAll();
    return QString::fromLocal8Bit(text.right(2000));
}

bool PulseServer::start()
{
    m_error.clear();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory for the sound server");
        return false;
    }
    // A process that is already there is kept, a paused one included, without asking whether it
    // answers.
    if (isAlive())
        return true;

    // The daemon gets its home, runtime, state and configuration places inside m_dir and loses the
    // inherited sound server, display and session bus addresses, which keeps it apart from the
    // user's own desktop session.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), path(QStringLiteral("runtime")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), path(QStringLiteral("state")));
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), path(QStringLiteral("client.conf")));
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    // Without rewinds the monitor carries exactly what the sink plays: a rewind would re-render
    // the start of a new stream over silence the monitor has already handed out.
    const QString sink = QStringLiteral("module-null-sink sink_name=%1 format=s16le rate=%2 channels=%3 norewinds=1")
                                 .arg(sinkName())
                                 .arg(m_rate)
                                 .arg(m_channels);
    const QString native =
            QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(path(QStringLiteral("native")));
    // With -n the default startup script is skipped, so the two modules given by -L make up the
    // setup. Without daemonizing, the server stays the direct child that m_server watches and
    // signals, and the idle time of -1 keeps it from leaving when no client is connected.
    const QStringList args = {
        QStringLiteral("-n"),
        QStringLiteral("--daemonize=no"),
        QStringLiteral("--system=false"),
        QStringLiteral("--use-pid-file=no"),
        QStringLiteral("--exit-idle-time=-1"),
        QStringLiteral("--disallow-exit"),
        QStringLiteral("--log-target=stderr"),
        QStringLiteral("--log-level=warning"),
        QStringLiteral("-L"), sink,
        QStringLiteral("-L"), native,
    };

    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(env);
    m_server->setStandardInputFile(QProcess::nullDevice());
    // Both streams append to one log, so after a restart the lines of the earlier run are still
    // there for logTail().
    m_server->setStandardOutputFile(path(QStringLiteral("server.log")), QIODevice::Append);
    m_server->setStandardErrorFile(path(QStringLiteral("server.log")), QIODevice::Append);
    m_server->setChildProcessModifier(dieWithTest);
    m_server->start(QStringLiteral("pulseaudio"), args);
    if (!m_server->waitForStarted(5000)) {
        m_error = QStringLiteral("cannot run pulseaudio: %1").arg(m_server->errorString());
        m_server.reset();
        return false;
    }

    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // waitForFinished(0) lets QProcess notice an exit without an event loop. The exit code has
        // to be read before m_server is reset.
        if (m_server->state() == QProcess::NotRunning || m_server->waitForFinished(0)) {
            m_error = QStringLiteral("pulseaudio exited at start (code %1). Its log:\n%2")
                              .arg(m_server->exitCode())
                              .arg(logTail());
            m_server.reset();
            return false;
        }
        QString error;
        if (answers(2000, &error))
            return true;
        // A text in error means that pactl itself could not be run, so trying again is pointless;
        // no text means the server is not ready yet and the loop goes on.
        if (!error.isEmpty()) {
            m_error = error;
            stop();
            return false;
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("pulseaudio did not answer within 10 s. Its log:\n%1").arg(logTail());
    stop();
    return false;
}

void PulseServer::stop()
{
    if (m_recorder)
        stopRecording();
    if (m_server) {
        endProcess(*m_server);
        m_server.reset();
    }
}

void PulseServer::kill()
{
    if (!m_server)
        return;
    // The recorder and the directory are left as they are, so what was captured up to now can
    // still be fetched, and a later start() uses the same address.
    m_server->kill();
    m_server->waitForFinished(3000);
    m_server.reset();
}

bool PulseServer::pause()
{
    // The leading :: picks the system call; inside the class the plain name would find the member
    // kill().
    return isAlive() && ::kill(pid_t(m_server->processId()), SIGSTOP) == 0;
}

bool PulseServer::resume()
{
    return isAlive() && ::kill(pid_t(m_server->processId()), SIGCONT) == 0;
}

bool PulseServer::isAlive() const
{
    return m_server && m_server->state() == QProcess::Running;
}

bool PulseServer::answers(int timeoutMs, QString *error) const
{
    QProcess probe;
    probe.setProcessEnvironment(clientEnvironment());
    probe.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    if (!probe.waitForStarted(2000)) {
        if (error)
            *error = QStringLiteral("cannot run pactl: %1").arg(probe.errorString());
        return false;
    }
    if (probe.waitForFinished(timeoutMs) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return true;
    // Reached when pactl failed or is still waiting after timeoutMs, as it does with a frozen
    // server; it must not outlive this call.
    endProcess(probe);
    return false;
}

qint64 PulseServer::pid() const
{
    return isAlive() ? m_server->processId() : 0;
}

bool PulseServer::startRecording()
{
    m_error.clear();
    if (m_recorder)
        stopRecording();
    const QString file = path(QStringLiteral("monitor.raw"));
    // A file that is not empty is the sign of success further down, so the previous recording has
    // to be gone first.
    QFile::remove(file);

    m_recorder = std::make_unique<QProcess>();
    m_recorder->setProcessEnvironment(clientEnvironment());
    m_recorder->setStandardInputFile(QProcess::nullDevice());
    m_recorder->setStandardOutputFile(file, QIODevice::Truncate);
    m_recorder->setStandardErrorFile(path(QStringLiteral("recorder.log")), QIODevice::Truncate);
    m_recorder->setChildProcessModifier(dieWithTest);
    // Asks for the sink's own rate, so the samples are not resampled on their way and can be
    // compared with a clip one by one.
    m_recorder->start(QStringLiteral("parec"),
                      {QStringLiteral("--device=%1.monitor").arg(sinkName()), QStringLiteral("--raw"),
                       QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(m_rate),
                       QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
    if (!m_recorder->waitForStarted(5000)) {
        m_error = QStringLiteral("cannot run parec: %1").arg(m_recorder->errorString());
        m_recorder.reset();
        return false;
    }
    // The idle null sink feeds zeros to its monitor: once the file grows, recording runs.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (QFileInfo(file).size() > 0)
            return true;
        // Paces the loop by 10 ms and leaves it at once if parec ends. An early end and a timeout
        // share the error path below, which quotes parec's log.
        if (m_recorder->waitForFinished(10))
            break;
    }
    QFile log(path(QStringLiteral("recorder.log")));
    log.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("recording of the null sink's monitor did not start: %1")
                      .arg(QString::fromLocal8Bit(log.readAll()));
    endProcess(*m_recorder);
    m_recorder.reset();
    return false;
}

QList<qint16> PulseServer::recording() const
{
    return samplesFrom(path(QStringLiteral("monitor.raw")));
}

QList<qint16> PulseServer::waitForSoundToEnd(qsizetype silence, int timeoutMs) const
{
    const QDeadlineTimer deadline(TestTime::ms(timeoutMs));
    QList<qint16> recorded;
    do {
        QThread::msleep(50);
        recorded = recording();
        const qsizetype last = lastSound(recorded);
        // With the last sound at index 99 and a silence of 50, 150 samples are enough: 150 - 99 is
        // 51, and 50 zeros follow the sound. On a timeout the loop ends without this being met and
        // the caller gets what there is.
        if (last >= 0 && recorded.size() - last > silence)
            break;
    } while (!deadline.hasExpired());
    return recorded;
}

QList<qint16> PulseServer::stopRecording()
{
    // The recorder is ended before the file is read, so the list returned is the final one.
    // Without a recorder this returns what the last recording left.
    if (m_recorder) {
        endProcess(*m_recorder);
        m_recorder.reset();
    }
    return recording();
}

qsizetype PulseServer::firstSound(const QList<qint16> &samples, qsizetype from)
{
    for (qsizetype i = qMax<qsizetype>(from, 0); i < samples.size(); ++i) {
        if (samples[i] != 0)
            return i;
    }
    return -1;
}

qsizetype PulseServer::lastSound(const QList<qint16> &samples)
{
    for (qsizetype i = samples.size() - 1; i >= 0; --i) {
        if (samples[i] != 0)
            return i;
    }
    return -1;
}

QList<PulseServer::Span> PulseServer::spans(const QList<qint16> &samples, qsizetype minGap)
{
    QList<Span> result;
    qsizetype i = firstSound(samples);
    while (i >= 0) {
        // A span grows over pauses shorter than minGap and ends where its last non-zero sample
        // was. With minGap 2, the samples 0 5 0 7 0 0 9 give the spans 1 to 4 and 6 to 7, the end
        // not included.
        Span span{i, i + 1};
        qsizetype zeros = 0;
        for (qsizetype j = i + 1; j < samples.size() && zeros < minGap; ++j) {
            if (samples[j] != 0) {
                span.end = j + 1;
                zeros = 0;
            } else {
                ++zeros;
            }
        }
        result.append(span);
        // Searching from span.end skips the gap; at the end of the sound this gives -1, which ends
        // the loop.
        i = firstSound(samples, span.end);
    }
    return result;
}
