#include "clipsamples.h"
#include "heardclip.h"
#include "highband.h"
#include "pulseserver.h"
#include "sinkinputwatch.h"
#include "soundfileplayer.h"
#include "testtime.h"
#include "wavewriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

// The player against a real sound server whose null sink is recorded. The server's sink runs
// at the clips' own rate, so what the sink plays is sample for sample what the clips hold.
class TestSoundPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playsWholeClipOnce();
    void newStartCutsTheClipPlaying_data();
    void newStartCutsTheClipPlaying();
    void cutIsSilent();
    void noServerAtStart();
    void frozenServer();
    void hungConnectionIsRedone();
    void staleClickIsDropped_data();
    void staleClickIsDropped();
    void burstLeavesNoStreamBehind_data();
    void burstLeavesNoStreamBehind();
    void killedServerIsReconnected_data();
    void killedServerIsReconnected();
    void unreadableClipIsSkipped();
    void playBeforeStartPlaysOnceStarted();

private:
    // A player of the test's clips; started, unless only made.
    void makePlayer(const SoundTimeouts &timeouts = {});
    void startPlayer(const SoundTimeouts &timeouts = {});
    // Clip n's samples as the sink plays them.
    const QList<qint16> &clip(int n) const { return m_clips[n - 1]; }
    QList<qint16> waitForSound(qsizetype silence) const { return m_server->waitForSoundToEnd(silence); }
    QByteArray pactlList(const QString &what) const;
    void verifyNextClickHeard();

    QTemporaryDir m_clipDir;
    QList<QList<qint16>> m_clips;
    std::unique_ptr<PulseServer> m_server;
    std::unique_ptr<SoundFilePlayer> m_player;
};

constexpr int Rate = 11025;
constexpr int RateMs = Rate / 1000;
// A clip that cuts another is heard with the other fading out over its first samples.
constexpr qsizetype MixedLead = 60 * RateMs;

// Clip 1 (0.5 s) holds only positive samples and clip 2 (0.3 s) only negative ones; both count
// up in steps the recording can be checked against. Clip 3 is not a valid clip.
void TestSoundPlayer::initTestCase()
{
    QVERIFY(m_clipDir.isValid());
    QByteArray first, second;
    for (int i = 0; i < Rate / 2; ++i)
        first.append(char(129 + i % 127));
    for (int i = 0; i < Rate * 3 / 10; ++i)
        second.append(char(127 - i % 127));
    const QByteArray waves[] = {WaveWriter::waveFile(first), WaveWriter::waveFile(second)};
    for (int n = 1; n <= 2; ++n) {
        QFile file(m_clipDir.filePath(QStringLiteral("%1.wav").arg(n)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(waves[n - 1]);
        m_clips.append(ClipSamples::fromWave(waves[n - 1]));
    }
    QCOMPARE(clip(1).size(), first.size());
    QCOMPARE(clip(2).size(), second.size());
    QFile bad(m_clipDir.filePath(QStringLiteral("3.wav")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(waves[0].first(100));
}

void TestSoundPlayer::init()
{
    m_server = std::make_unique<PulseServer>(Rate, 1);
    m_server->exportToThisProcess();
}

void TestSoundPlayer::cleanup()
{
    m_player.reset();
    m_server.reset();
}

void TestSoundPlayer::makePlayer(const SoundTimeouts &timeouts)
{
    m_player = std::make_unique<SoundFilePlayer>(m_clipDir.filePath(QStringLiteral("%1.wav")), timeouts);
}

void TestSoundPlayer::startPlayer(const SoundTimeouts &timeouts)
{
    makePlayer(timeouts);
    m_player->start();
}

// What `pactl list <what>` says of the server.
QByteArray TestSoundPlayer::pactlList(const QString &what) const
{
    QProcess pactl;
    pactl.setProcessEnvironment(m_server->clientEnvironment());
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), what});
    if (!pactl.waitForFinished(5000))
        return "pactl did not answer";
    return pactl.readAllStandardOutput();
}

// Sleeping takes at least some 50 µs more than asked: shorter pauses are waited out awake.
static void pause(int us)
{
    if (us >= 1000) {
        QThread::usleep(us);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < us * 1000LL) {
    }
}

static qint64 msToPlay(SoundPlayer &player, int clip)
{
    QElapsedTimer timer;
    timer.start();
    player.play(clip);
    return timer.elapsed();
}

void TestSoundPlayer::playsWholeClipOnce()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    startPlayer();

    SoundLabels labels;
    labels.applicationName = QStringLiteral("Glimo");
    labels.applicationId = QStringLiteral("io.github.glimo.Glimo");
    labels.clipNames = QStringList{QStringLiteral("Risata di pancia")};
    labels.version = QStringLiteral("1.2.3");
    labels.windowId = QStringLiteral("io.github.glimo.Glimo.Panel");
    labels.x11Window = 4242;
    labels.x11Display = QStringLiteral(":9");
    m_player->setLabels(labels);
    m_player->play(1);
    // While it plays, a mixer shows the program by name and icon, the laugh by the name it was
    // given, and the window it belongs to; no role, so that it keeps a volume of its own.
    QTRY_VERIFY(PulseServer::firstSound(m_server->recording()) >= 0);
    const QByteArray streams = pactlList(QStringLiteral("sink-inputs"));
    for (const QByteArray property :
         {"media.name = \"Risata di pancia\"", "application.name = \"Glimo\"",
          "application.icon_name = \"io.github.glimo.Glimo\"", "application.version = \"1.2.3\"",
          "window.id = \"io.github.glimo.Glimo.Panel\"", "window.x11.xid = \"4242\"", "window.x11.display = \":9\""})
        QVERIFY2(streams.contains(property), streams.constData());
    QVERIFY2(!streams.contains("media.role"), streams.constData());

    const HeardClip heard = HeardClip::alone(waitForSound(Rate), clip(1));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
}

void TestSoundPlayer::newStartCutsTheClipPlaying_data()
{
    QTest::addColumn<int>("second");
    QTest::newRow("another clip") << 2;
    QTest::newRow("the same clip") << 1;
}

// Clip 1 is cut 0.2 s in; the second start plays from its beginning to its end.
void TestSoundPlayer::newStartCutsTheClipPlaying()
{
    QFETCH(int, second);
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    startPlayer();

    m_player->play(1);
    QTRY_VERIFY(PulseServer::firstSound(m_server->recording()) >= 0);
    QThread::msleep(200);
    m_player->play(second);
    const QList<qint16> recorded = waitForSound(Rate);

    // Clip 1 up to the cut, then fading out over the second clip's first milliseconds; the rest
    // of the second clip as it is.
    const qsizetype start = PulseServer::firstSound(recorded);
    const HeardClip heard = HeardClip::last(recorded, clip(second), MixedLead);
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
    const qsizetype before = heard.start();
    QVERIFY(before > start);
    qsizetype cut = 0;
    while (cut < before - start && cut < clip(1).size() && recorded[start + cut] == clip(1)[cut])
        ++cut;
    QVERIFY2(cut > 150 * RateMs && cut < 400 * RateMs, qPrintable(QString::number(cut)));
    QVERIFY2(before - (start + cut) < 30 * RateMs, qPrintable(QString::number(before - start - cut)));

    // What is left of clip 1 once the second clip's samples are taken away: clip 1 itself, never
    // louder, falling to silence within the second clip's first milliseconds.
    qsizetype faded = -1;
    for (qsizetype i = start + cut; i < before + MixedLead; ++i) {
        const int left = recorded[i] - (i >= before ? clip(second)[i - before] : 0);
        const int own = i - start < clip(1).size() ? clip(1)[i - start] : 0;
        if (recorded[i] == SHRT_MAX || recorded[i] == SHRT_MIN)
            continue; // the sum was clamped
        QVERIFY2(qAbs(left) <= qAbs(own) && left * own >= 0,
                 qPrintable(QStringLiteral("sample %1 of clip 1 heard as %2, not %3 faded").arg(i - start).arg(left).arg(own)));
        if (left != 0)
            faded = i;
    }
    QVERIFY2(faded < before + MixedLead - 5 * RateMs, qPrintable(QString::number(faded - before)));
    qInfo("clip 1 faded out %.1f ms after the second clip began", double(faded + 1 - before) / RateMs);
}

// The program's own clips on a 48 kHz sink, as a desktop plays them: clip 1 cut in its loud part
// by clip 2 adds no click. The energy above 7 kHz in any 10 ms of the recording stays within
// a few dB of the loudest there in either clip played alone (a clip ended mid-waveform puts
// some 30 to 50 dB more there).
void TestSoundPlayer::cutIsSilent()
{
    constexpr int SinkRate = 48000;
    m_server = std::make_unique<PulseServer>(SinkRate, 1);
    m_server->exportToThisProcess();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    m_player = std::make_unique<SoundFilePlayer>(QStringLiteral(GLIMO_CLIP_DIR "/%1.wav"));
    m_player->start();

    double alone = -200;
    for (int n : {1, 2}) {
        QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
        m_player->play(n);
        const QList<qint16> recorded = m_server->waitForSoundToEnd(SinkRate / 5);
        QVERIFY(PulseServer::firstSound(recorded) >= 0);
        alone = qMax(alone, HighBand::loudestDb(recorded, SinkRate));
        m_server->stopRecording();
    }

    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    m_player->play(1);
    QTRY_VERIFY(PulseServer::firstSound(m_server->recording()) >= 0);
    // Clip 1's second syllable, at its loudest.
    QThread::msleep(240);
    m_player->play(2);
    const QList<qint16> recorded = m_server->waitForSoundToEnd(SinkRate / 5);
    const double cut = HighBand::loudestDb(recorded, SinkRate);
    qInfo("above 7 kHz: %.1f dB at the loudest with a cut, %.1f dB in the clips alone", cut, alone);
    QVERIFY2(cut < alone + 3, qPrintable(QStringLiteral("%1 dB with the cut, %2 dB alone").arg(cut).arg(alone)));
}

void TestSoundPlayer::noServerAtStart()
{
    startPlayer();
    for (int i = 0; i < 5; ++i) {
        QVERIFY(msToPlay(*m_player, 1) < 100);
        QThread::msleep(20);
    }

    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    QThread::msleep(300);
    QCOMPARE(PulseServer::firstSound(m_server->recording()), -1);
    m_player->play(2);
    const HeardClip heard = HeardClip::alone(waitForSound(Rate / 2), clip(2));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
}

// Plays on a frozen server return at once; once it runs again, so does sound. Destroying the
// player while the server is frozen does not hang either.
void TestSoundPlayer::frozenServer()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    startPlayer();
    m_player->play(2);
    waitForSound(Rate / 10);

    QVERIFY(m_server->pause());
    const qsizetype frozenAt = m_server->recording().size();
    for (int i = 0; i < 20; ++i) {
        QVERIFY(msToPlay(*m_player, 1 + i % 2) < 100);
        QThread::msleep(10);
    }
    QVERIFY(m_server->resume());
    // The click that waited out the freeze is heard once the server runs again.
    QTRY_VERIFY_WITH_TIMEOUT(PulseServer::firstSound(m_server->recording(), frozenAt) >= 0, TestTime::ms(5000));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    m_player->play(2);
    const QList<qint16> recorded = waitForSound(Rate / 2);
    const HeardClip heard = HeardClip::last(recorded, clip(2), MixedLead);
    QVERIFY2(heard.found(), qPrintable(heard.seen()));

    m_player->play(1);
    QTRY_VERIFY(PulseServer::firstSound(m_server->recording(), recorded.size()) >= 0);
    QVERIFY(m_server->pause());
    m_player->play(2);
    QElapsedTimer timer;
    timer.start();
    m_player.reset();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(m_server->resume());
}

// A server that takes the connection but never answers: the next play after the connect
// timeout gives up on it and connects afresh, here to a real server that has taken over the
// address.
void TestSoundPlayer::hungConnectionIsRedone()
{
    SoundTimeouts timeouts;
    timeouts.connect = std::chrono::milliseconds(TestTime::ms(300));
    const QByteArray socketPath = m_server->serverAddress().mid(5).toUtf8();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 4) == 0);

    startPlayer(timeouts);
    QVERIFY(msToPlay(*m_player, 1) < 100);
    const int connection = ::accept(listener, nullptr, nullptr);
    QVERIFY(connection >= 0);
    QElapsedTimer hung;
    hung.start();
    ::close(listener);
    ::unlink(socketPath.constData());

    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    QThread::msleep(qMax<qint64>(0, timeouts.connect.count() + 100 - hung.elapsed()));
    QVERIFY(msToPlay(*m_player, 2) < 100);
    const QList<qint16> recorded = waitForSound(Rate / 2);
    ::close(connection);
    const HeardClip heard = HeardClip::alone(recorded, clip(2));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
}

void TestSoundPlayer::staleClickIsDropped_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("waiting for the connection") << false;
    QTest::newRow("waiting for its stream") << true;
}

// A click the server keeps waiting for longer than the stale-request timeout is not played
// once the server is back, and leaves no stream behind; the next click plays.
void TestSoundPlayer::staleClickIsDropped()
{
    QFETCH(bool, connected);
    SoundTimeouts timeouts;
    timeouts.staleRequest = std::chrono::milliseconds(TestTime::ms(200));
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    if (connected) {
        startPlayer(timeouts);
        m_player->play(2);
        waitForSound(Rate / 10);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), QList<int>(), TestTime::ms(5000));
        QVERIFY(m_server->pause());
    } else {
        QVERIFY(m_server->pause());
        startPlayer(timeouts);
    }
    const qsizetype before = m_server->recording().size();
    m_player->play(1);
    QThread::msleep(timeouts.staleRequest.count() + 200);
    QVERIFY(m_server->resume());
    QThread::msleep(300);
    QCOMPARE(PulseServer::firstSound(m_server->recording(), before), -1);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), QList<int>(), TestTime::ms(5000));

    verifyNextClickHeard();
}

// Plays clip 1 and checks that it is heard whole, alone, on a stream of its own that is gone
// once the clip has played.
void TestSoundPlayer::verifyNextClickHeard()
{
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    QVERIFY(msToPlay(*m_player, 1) < 100);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs().size(), qsizetype(1), TestTime::ms(5000));
    const HeardClip heard = HeardClip::alone(waitForSound(Rate / 2), clip(1));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), QList<int>(), TestTime::ms(5000));
}

enum class Server { Running, Frozen, Stuttering };
Q_DECLARE_METATYPE(Server)

void TestSoundPlayer::burstLeavesNoStreamBehind_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("intervalUs");
    // How many streams the burst may make, the one heard included.
    QTest::addColumn<int>("maxStreams");
    QTest::addColumn<int>("connectMs");

    QTest::newRow("frozen, then thawed") << Server::Frozen << 50 << 20000 << 3 << 3000;
    // The second click comes within the connect timeout, the third after it.
    QTest::newRow("frozen longer than a connection may take") << Server::Frozen << 3 << 300000 << 3 << 500;
    QTest::newRow("stuttering") << Server::Stuttering << 300 << 1000 << 200 << 3000;
    // A stream takes the server some 100 µs to make and more to end: most clicks come while it
    // makes one. A stream for every click would be 2000.
    QTest::newRow("clicks faster than streams are made") << Server::Running << 2000 << 20 << 1000 << 3000;
}

// However the clicks and the server interleave, the server holds at most one stream of ours
// at a time, and none once the last clip has played; the last click is the one heard.
void TestSoundPlayer::burstLeavesNoStreamBehind()
{
    QFETCH(Server, server);
    QFETCH(int, clicks);
    QFETCH(int, intervalUs);
    QFETCH(int, maxStreams);
    QFETCH(int, connectMs);

    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    SoundTimeouts timeouts;
    // A slower build gets longer to connect, and a freeze meant to outlast that is as much longer.
    timeouts.connect = std::chrono::milliseconds(TestTime::ms(connectMs));
    if (server == Server::Frozen)
        intervalUs = int(intervalUs * TestTime::scale());
    startPlayer(timeouts);
    // A first clip plays to its end with the server running.
    m_player->play(1);
    waitForSound(Rate / 10);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), QList<int>(), TestTime::ms(5000));
    // Only what the burst makes is recorded and counted from here on.
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    SinkInputWatch watch(*m_server);
    QVERIFY2(watch.start(), qPrintable(watch.errorString()));

    if (server == Server::Frozen)
        QVERIFY(m_server->pause());
    bool paused = server == Server::Frozen;
    qint64 slowest = 0;
    for (int i = 0; i < clicks; ++i) {
        if (server == Server::Stuttering && i % 10 == 0) {
            QVERIFY(paused ? m_server->resume() : m_server->pause());
            paused = !paused;
        }
        slowest = qMax(slowest, msToPlay(*m_player, 1 + i % 2));
        pause(intervalUs);
    }
    if (paused)
        QVERIFY(m_server->resume());
    QVERIFY2(slowest < 100, qPrintable(QString::number(slowest)));
    const int last = 1 + (clicks - 1) % 2;

    const HeardClip heard = HeardClip::last(waitForSound(Rate / 2), clip(last), MixedLead);
    QVERIFY2(heard.found(), qPrintable(heard.seen()));

    // The server never held more than two streams of ours (one playing, one fading out), and
    // holds none once the last clip has played.
    const bool over = QTest::qWaitFor([&] { return watch.catchUp() && watch.listed().isEmpty(); }, TestTime::ms(5000));
    QVERIFY2(over && watch.most() <= 2 && watch.made() <= maxStreams,
             qPrintable(QStringLiteral("%1 streams made, at most %2 at once, %3 left")
                                .arg(watch.made())
                                .arg(watch.most())
                                .arg(watch.listed().size())));

    verifyNextClickHeard();
}

enum class StreamState { None, Creating, CreatingWithClickWaiting, Playing };
Q_DECLARE_METATYPE(StreamState)

void TestSoundPlayer::killedServerIsReconnected_data()
{
    QTest::addColumn<StreamState>("state");
    QTest::newRow("no stream") << StreamState::None;
    QTest::newRow("stream being made") << StreamState::Creating;
    QTest::newRow("stream being made, a click waiting") << StreamState::CreatingWithClickWaiting;
    QTest::newRow("clip playing") << StreamState::Playing;
}

// The server dies with our stream in each of its states; once a server runs at the address
// again, the next click is heard and leaves nothing behind.
void TestSoundPlayer::killedServerIsReconnected()
{
    QFETCH(StreamState, state);
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    startPlayer();
    m_player->play(2);
    waitForSound(Rate / 10);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->sinkInputs(), QList<int>(), TestTime::ms(5000));

    switch (state) {
    case StreamState::None:
        break;
    // The sleeps give the player's thread time to ask the frozen server: nothing outside it
    // shows when it has.
    case StreamState::Creating:
        QVERIFY(m_server->pause());
        m_player->play(2);
        QThread::msleep(50);
        break;
    case StreamState::CreatingWithClickWaiting:
        QVERIFY(m_server->pause());
        m_player->play(2);
        QThread::msleep(20);
        m_player->play(2);
        QThread::msleep(50);
        break;
    case StreamState::Playing:
        m_player->play(2);
        QTRY_VERIFY(PulseServer::firstSound(m_server->recording()) >= 0);
        break;
    }
    m_server->kill();
    // Time for the player's thread to find the connection gone: nothing outside it shows when.
    QThread::msleep(100);
    QVERIFY(msToPlay(*m_player, 2) < 100);

    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    verifyNextClickHeard();
}

// A malformed clip is reported and plays nothing, but it still cuts the clip playing, and the
// player goes on working.
void TestSoundPlayer::unreadableClipIsSkipped()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    startPlayer();

    m_player->play(1);
    QTRY_VERIFY(PulseServer::firstSound(m_server->recording()) >= 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot play sound clip 3 .*runs past the end"));
    m_player->play(3);
    // Each click handled on its own, not replaced by the next.
    QThread::msleep(100);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot play sound clip 4: cannot read"));
    m_player->play(4);
    // Clip 1's end, cut or whole, and a tenth of a second of silence.
    waitForSound(Rate / 10);
    m_player->play(2);
    const QList<qint16> recorded = waitForSound(Rate / 2);
    const auto spans = PulseServer::spans(recorded, Rate / 10);
    QCOMPARE(spans.size(), 2);
    QVERIFY(spans[0].length() < clip(1).size());
    const HeardClip heard = HeardClip::last(recorded, clip(2));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
    QCOMPARE(heard.start(), spans[1].start);
}

// A player started later sets nothing up until then; a click that came before plays once it
// is up, once and whole.
void TestSoundPlayer::playBeforeStartPlaysOnceStarted()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    makePlayer();
    SoundLabels labels;
    labels.applicationName = QStringLiteral("Glimo");
    m_player->setLabels(labels);

    QVERIFY(msToPlay(*m_player, 1) < 100);
    QThread::msleep(300);
    QCOMPARE(PulseServer::firstSound(m_server->recording()), -1);
    // Not even connected: the server knows no client by the program's name. Once the player
    // is started, it does.
    const QByteArray ourClient = "application.name = \"Glimo\"";
    QByteArray clients = pactlList(QStringLiteral("clients"));
    QVERIFY2(!clients.contains(ourClient), clients.constData());

    m_player->start();
    const HeardClip heard = HeardClip::alone(waitForSound(Rate / 2), clip(1));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
    clients = pactlList(QStringLiteral("clients"));
    QVERIFY2(clients.contains(ourClient), clients.constData());
}

QTEST_GUILESS_MAIN(TestSoundPlayer)
#include "tst_soundplayer.moc"
