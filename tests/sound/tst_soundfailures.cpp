#include "clipsamples.h"
#include "heardclip.h"
#include "pulseserver.h"
#include "soundplayer.h"

#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <memory>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#define GLIMO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIMO_ASAN 1
#endif
#endif

// The player, with the program's own clips, when what it asks of the system or of libpulse is
// refused. libpulse is a stand-in here (pulsestandin.cpp) that fails the calls a test asks it to.
class TestSoundFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noThreadForTheSoundSide();
    void streamCallRefused_data();
    void streamCallRefused();

private:
    // The program's player; started, unless only made.
    void startPlayer(bool start = true);

    void (*m_failStreamCalls)(int writes, int drains) = nullptr;
    std::unique_ptr<PulseServer> m_server;
    std::unique_ptr<SoundPlayer> m_player;
};

constexpr int Clip = 2; // the shortest laugh

void TestSoundFailures::initTestCase()
{
    // Opened by its path first, the stand-in is what the player's dlopen("libpulse.so.0")
    // gets: its soname is that name.
    void *standIn = ::dlopen(GLIMO_PULSE_STANDIN, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(standIn, ::dlerror());
    QCOMPARE(::dlopen("libpulse.so.0", RTLD_NOW | RTLD_NOLOAD), standIn);
    m_failStreamCalls = reinterpret_cast<decltype(m_failStreamCalls)>(::dlsym(standIn, "glimo_standin_fail"));
    QVERIFY(m_failStreamCalls);
    QVERIFY2(!ClipSamples::of(Clip).isEmpty(), "the clip cannot be read from the source tree");
}

void TestSoundFailures::init()
{
    m_server = std::make_unique<PulseServer>();
    m_server->exportToThisProcess();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
}

void TestSoundFailures::cleanup()
{
    m_failStreamCalls(0, 0);
    m_player.reset();
    m_server.reset();
}

void TestSoundFailures::startPlayer(bool start)
{
    m_player = std::make_unique<SoundPlayer>();
    if (start)
        m_player->start();
}

// Threads get a larger stack than the process may still map (and than any a finished thread
// left for reuse): starting the sound side fails to make its thread. The player says so and
// stays silent.
void TestSoundFailures::noThreadForTheSoundSide()
{
#ifdef GLIMO_ASAN
    QSKIP("AddressSanitizer cannot run with the address space capped");
#else
    constexpr rlim_t Spare = 8 << 20;
    constexpr size_t Stack = 64 << 20;
    startPlayer(false);

    pthread_attr_t usual, large;
    QCOMPARE(::pthread_getattr_default_np(&usual), 0);
    QCOMPARE(::pthread_getattr_default_np(&large), 0);
    QCOMPARE(::pthread_attr_setstacksize(&large, Stack), 0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    const rlim_t mapped = statm.readAll().split(' ').first().toULongLong() * rlim_t(::sysconf(_SC_PAGESIZE));
    rlimit unlimited;
    QCOMPARE(::getrlimit(RLIMIT_AS, &unlimited), 0);
    rlimit capped = unlimited;
    capped.rlim_cur = mapped + Spare;

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Sound is off: cannot start a thread: .+"));
    QCOMPARE(::pthread_setattr_default_np(&large), 0);
    QCOMPARE(::setrlimit(RLIMIT_AS, &capped), 0);
    m_player->start();
    QCOMPARE(::setrlimit(RLIMIT_AS, &unlimited), 0);
    QCOMPARE(::pthread_setattr_default_np(&usual), 0);
    ::pthread_attr_destroy(&usual);
    ::pthread_attr_destroy(&large);

    m_player->play(Clip);
    QThread::msleep(500);
    QCOMPARE(PulseServer::firstSound(m_server->recording()), -1);
    QCOMPARE(m_server->sinkInputs(), QList<int>());
#endif
}

void TestSoundFailures::streamCallRefused_data()
{
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("drains");
    QTest::addColumn<QString>("reason");

    QTest::newRow("samples refused") << 2 << 0 << "cannot hand it to the sound server";
    QTest::newRow("end once played refused") << 0 << 2 << "cannot ask the sound server to end it once played";
}

// Two clicks whose streams fail: each stream is ended at once, leaving none on the server, and
// the failure is told once. The next click plays as usual.
void TestSoundFailures::streamCallRefused()
{
    QFETCH(int, writes);
    QFETCH(int, drains);
    QFETCH(QString, reason);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot play sound clip %1: %2: Bad state$")
                                                                  .arg(Clip)
                                                                  .arg(QRegularExpression::escape(reason))));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^Cannot play")));
    startPlayer();
    m_failStreamCalls(writes, drains);
    for (int click = 1; click <= 2; ++click) {
        m_player->play(Clip);
        // Time for the stream to be made, fail, and for the clip to have played had it not.
        QThread::msleep(int(ClipSamples::of(Clip).size() * 1000 / m_server->sinkRate()) + 300);
        const QList<int> streams = m_server->sinkInputs();
        QVERIFY2(streams.isEmpty(), qPrintable(QStringLiteral("after click %1 the server still holds %2 stream(s)")
                                                       .arg(click)
                                                       .arg(streams.size())));
    }

    QVERIFY2(m_server->startRecording(), qPrintable(m_server->errorString()));
    m_player->play(Clip);
    const HeardClip heard = HeardClip::alone(m_server->waitForSoundToEnd(m_server->sinkRate() / 2), ClipSamples::of(Clip));
    QVERIFY2(heard.found(), qPrintable(heard.seen()));
    QTRY_COMPARE(m_server->sinkInputs(), QList<int>());
}

QTEST_GUILESS_MAIN(TestSoundFailures)
#include "tst_soundfailures.moc"
