#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private PulseAudio server for tests: its own runtime directory and socket, a null sink
// "glimo_null" (s16le at the given rate and channel count) as the default sink, anonymous access.
//
//   PulseServer server;
//   QVERIFY2(server.start(), qPrintable(server.errorString()));
//   qputenv("PULSE_SERVER", server.serverAddress().toUtf8());    // in-process clients
//   process.setProcessEnvironment(server.clientEnvironment());   // child processes
//
// The server is stopped by the destructor. stop() and start() again reuse the same address.
// pause()/resume() freeze and thaw the server (SIGSTOP/SIGCONT); kill() makes it die (SIGKILL).
// A frozen server is alive but does not answer.
//
// Recording: startRecording() records the null sink's monitor as signed 16-bit mono at
// sinkRate() and returns once samples flow; recording() returns what has been captured so far,
// stopRecording() ends it and returns everything. With nothing playing the monitor gives
// exact zeros, so firstSound()/lastSound()/spans() find where sound starts and stops.
class PulseServer
{
public:
    explicit PulseServer(int sinkRate = 11025, int sinkChannels = 1);
    ~PulseServer();

    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    // Starts the server and waits (at most 10 s) until it answers. On failure the reason,
    // with the server's log, is in errorString().
    bool start();
    void stop();
    void kill();
    bool pause();
    bool resume();
    // Its process exists, frozen or not.
    bool isAlive() const;
    // It answers a client (pactl info) within timeoutMs. When pactl itself cannot be run,
    // *error says why.
    bool answers(int timeoutMs = 2000, QString *error = nullptr) const;
    qint64 pid() const;
    QString errorString() const { return m_error; }

    int sinkRate() const { return m_rate; }
    QString sinkName() const { return QStringLiteral("glimo_null"); }
    QString serverAddress() const;           // "unix:<dir>/native"
    QProcessEnvironment clientEnvironment() const;
    // Sets PULSE_SERVER and no autospawn in this process's environment.
    void exportToThisProcess() const;

    // The server's own list of playback streams (sink inputs) by index, asked with pactl; the
    // server numbers them in the order they were made. *ok is false when the server did not answer.
    QList<int> sinkInputs(bool *ok = nullptr) const;

    bool startRecording();
    QList<qint16> recording() const;
    QList<qint16> stopRecording();
    // Waits (at most timeoutMs) until sound has been recorded and followed by `silence` zero
    // samples; returns the recording then.
    QList<qint16> waitForSoundToEnd(qsizetype silence, int timeoutMs = 5000) const;

    // Index of the first/last non-zero sample at or after `from`; -1 if there is none.
    static qsizetype firstSound(const QList<qint16> &samples, qsizetype from = 0);
    static qsizetype lastSound(const QList<qint16> &samples);

    struct Span {
        qsizetype start; // first non-zero sample
        qsizetype end;   // one past the last non-zero sample
        qsizetype length() const { return end - start; }
    };
    // Runs of sound separated by at least minGap zero samples.
    static QList<Span> spans(const QList<qint16> &samples, qsizetype minGap);

private:
    QString path(const QString &name) const;
    QString logTail() const;

    int m_rate;
    int m_channels;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_recorder;
    QString m_error;
};
