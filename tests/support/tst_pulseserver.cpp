/*
 * Checks the sound server with real processes, and the helpers that read its recordings with small
 * hand-made sample lists. The first two tests start a server of their own, so neither depends on
 * the other. The span and clip tests need no server: they feed in literal samples and compare
 * indices and messages.
 */
#include "heardclip.h"
#include "pulseserver.h"

#include <QProcess>
#include <QTest>
#include <QThread>

// The test server itself: it answers, records exactly what is played, and survives
// being frozen, killed and started again at the same address; and what the tests find
// in its recordings.
class TestPulseServer : public QObject
{
    Q_OBJECT

private slots:
    void recordsWhatIsPlayed();
    void freezeKillAndRestart();
    void spans();
    void heardClip_data();
    void heardClip();
};

// Plays mono 16-bit samples at the sink's own rate, so that no rate conversion changes them on the
// way. True only if pacat ended with code 0 in time.
static bool playRaw(const PulseServer &server, const QByteArray &data)
{
    QProcess pacat;
    pacat.setProcessEnvironment(server.clientEnvironment());
    pacat.start(QStringLiteral("pacat"), {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                          QStringLiteral("--rate=%1").arg(server.sinkRate()),
                                          QStringLiteral("--channels=1")});
    if (!pacat.waitForStarted(5000))
        return false;
    pacat.write(data);
    // The end of input makes pacat play out what it has and exit; without it the wait below would
    // run into its timeout.
    pacat.closeWriteChannel();
    return pacat.waitForFinished(10000) && pacat.exitCode() == 0;
}

void TestPulseServer::recordsWhatIsPlayed()
{
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY2(server.startRecording(), qPrintable(server.errorString()));

    QByteArray data;
    QList<qint16> played;
    for (int i = 0; i < 2000; ++i) {
        // The values lie between 1 and 20000 and are never 0, so the first and last samples count
        // as sound and mark the exact ends. i = 0 gives 1, i = 1 gives 38, and i = 541 wraps round
        // to 18.
        const qint16 s = qint16(1 + (i * 37) % 20000);
        played.append(s);
        // Low byte first, as s16le wants: 300 goes out as 0x2c, 0x01.
        data.append(char(s & 0xff));
        data.append(char(quint16(s) >> 8));
    }
    QVERIFY(playRaw(server, data));
    QThread::msleep(100);
    const QList<qint16> recorded = server.stopRecording();

    const qsizetype first = PulseServer::firstSound(recorded);
    QVERIFY(first >= 0);
    // The stretch from first to last sound must be 2000 samples long, so a gap put in or a piece
    // lost shows here before the values are compared.
    QCOMPARE(PulseServer::lastSound(recorded) - first + 1, played.size());
    QCOMPARE(recorded.mid(first, played.size()), played);
}

void TestPulseServer::freezeKillAndRestart()
{
    PulseServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const QString address = server.serverAddress();
    const qint64 pid = server.pid();
    QVERIFY(pid > 0);

    QVERIFY(server.answers());
    QVERIFY(server.pause());
    // A frozen process still exists, so isAlive() stays true while answers() turns false; the two
    // checks tell a hang from a death.
    QVERIFY(server.isAlive());
    QVERIFY2(!server.answers(500), "a frozen server answered");
    QVERIFY(server.resume());
    QVERIFY(server.answers());

    server.kill();
    QVERIFY(!server.isAlive());
    QVERIFY2(!server.answers(), "a killed server answered");
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    // Clients that knew the old server must find the new one at the same address, while the
    // changed pid proves that a new process is answering.
    QCOMPARE(server.serverAddress(), address);
    QVERIFY(server.pid() != pid);
    QVERIFY2(server.startRecording(), qPrintable(server.errorString()));

    server.stop();
    QVERIFY(!server.isAlive());
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(server.answers());
}

void TestPulseServer::spans()
{
    // The sound lies at 2, 4, 8 and 9. With a gap of 2, the single zero at 3 is bridged and the
    // three zeros at 5 to 7 divide, giving 2 to 5 and 8 to 10. A span's end is one past its last
    // sound, whereas lastSound() gives the index itself, 9.
    const QList<qint16> samples = {0, 0, 5, 0, 3, 0, 0, 0, 7, 7, 0};
    QCOMPARE(PulseServer::firstSound(samples), 2);
    QCOMPARE(PulseServer::firstSound(samples, 5), 8);
    QCOMPARE(PulseServer::lastSound(samples), 9);
    const auto found = PulseServer::spans(samples, 2);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].start, 2);
    QCOMPARE(found[0].end, 5);
    QCOMPARE(found[1].start, 8);
    QCOMPARE(found[1].end, 10);
    QCOMPARE(PulseServer::spans(QList<qint16>(4, 0), 1).size(), 0);
}

void TestPulseServer::heardClip_data()
{
    QTest::addColumn<QList<qint16>>("recording");
    // The expected index of the clip's first heard sample in the recording, or -1 where the clip
    // must not be found.
    QTest::addColumn<int>("aloneAt");
    QTest::addColumn<int>("lastAt");
    QTest::addColumn<QString>("aloneSeen");
    QTest::addColumn<QString>("lastSeen");

    // The clip's heard part is 5, 0, 6: its silent ends are not looked for.
    QTest::newRow("alone") << QList<qint16>{0, 0, 5, 0, 6, 0} << 2 << 2 << QString() << QString();
    QTest::newRow("after other sound")
            << QList<qint16>{9, 9, 0, 5, 0, 6, 0} << -1 << 3
            << "From sample 0 it holds the clip's first 0 samples, then 9 where the clip has 5" << QString();
    QTest::newRow("cut short") << QList<qint16>{0, 5, 0} << -1 << -1
                               << "the clip's first 2 samples, then the recording ends" << "too little";
    QTest::newRow("a sample off") << QList<qint16>{0, 5, 0, 7, 0} << -1 << -1
                                  << "then 7 where the clip has 6" << "then 7 where the clip has 6";
    // The clip fills samples 0 to 2, but the 8 at sample 5 spoils both searches. The last one
    // counts back from the final sound: 5 - 3 + 1 = 3, where the recording has 0 and not 5.
    QTest::newRow("more sound after") << QList<qint16>{5, 0, 6, 0, 0, 8} << -1 << -1
                                      << "the whole clip, then more sound up to sample 5"
                                      << "From sample 3 it holds the clip's first 0 samples, then 0 where";
    // The second clip starts at 3 + 70 = 73.
    QTest::newRow("twice") << QList<qint16>{5, 0, 6} + QList<qint16>(70, 0) + QList<qint16>{5, 0, 6} << -1 << 73
                           << "2 stretch(es) of sound: 3 from sample 0, 3 from sample 73" << QString();
    QTest::newRow("silence") << QList<qint16>(50, 0) << -1 << -1 << "50 samples are all silent"
                             << "50 samples are all silent";
}

void TestPulseServer::heardClip()
{
    QFETCH(QList<qint16>, recording);
    QFETCH(int, aloneAt);
    QFETCH(int, lastAt);
    QFETCH(QString, aloneSeen);
    QFETCH(QString, lastSeen);
    const QList<qint16> clip = {0, 5, 0, 6, 0, 0};

    const HeardClip alone = HeardClip::alone(recording, clip);
    QCOMPARE(alone.start(), aloneAt);
    QCOMPARE(alone.found(), aloneAt >= 0);
    QCOMPARE(alone.seen().isEmpty(), alone.found());
    // Any text contains an empty string, so for rows that expect success it is the check above
    // that demands an empty seen().
    QVERIFY2(alone.seen().contains(aloneSeen), qPrintable(alone.seen()));

    const HeardClip last = HeardClip::last(recording, clip);
    QCOMPARE(last.start(), lastAt);
    QCOMPARE(last.found(), lastAt >= 0);
    QCOMPARE(last.seen().isEmpty(), last.found());
    QVERIFY2(last.seen().contains(lastSeen), qPrintable(last.seen()));
}

// Needs no display: the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestPulseServer)
#include "tst_pulseserver.moc"
