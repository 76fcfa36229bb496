#include "desktop.h"
#include "pulseserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <QtTest>

namespace {

// The samples of clip n as the sink gives them back: 8-bit unsigned
// samples become signed 16-bit ones, silence (128) becoming exact zero.
QList<qint16> clipSamples(int n)
{
    QFile file(QStringLiteral(GLIMO_CLIP_DIR "/%1.wav").arg(n));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray wave = file.readAll();
    for (qsizetype at = 12; at + 8 <= wave.size();) {
        const QByteArray id = wave.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(wave.constData() + at + 4);
        if (id == "data") {
            QList<qint16> samples;
            for (char byte : wave.mid(at + 8, size))
                samples.append(qint16((quint8(byte) - 128) * 256));
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// The sound part of a clip: from its first to its last non-silent sample.
QList<qint16> heardPart(const QList<qint16> &samples)
{
    const qsizetype first = PulseServer::firstSound(samples);
    return first < 0 ? QList<qint16>() : samples.mid(first, PulseServer::lastSound(samples) - first + 1);
}

} // namespace

class TestPanelSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void faceButtonPlaysItsClip_data();
    void faceButtonPlaysItsClip();
    void secondClickCutsTheFirst_data();
    void secondClickCutsTheFirst();

private:
    bool clickButton(int n);
    // Waits until sound arrives after sample `from`; its index or -1.
    qsizetype waitForSound(qsizetype from, int timeoutMs);

    Desktop m_desktop;
    PulseServer m_pulse;
};

void TestPanelSound::initTestCase()
{
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
    QVERIFY2(m_pulse.start(), qPrintable(m_pulse.errorString()));
    const QProcessEnvironment pulse = m_pulse.clientEnvironment();
    QProcessEnvironment environment;
    for (const QString &name : {QStringLiteral("PULSE_SERVER"), QStringLiteral("PULSE_CLIENTCONFIG")})
        environment.insert(name, pulse.value(name));
    m_desktop.addEnvironment(environment);
    for (int n = 1; n <= 5; ++n)
        QVERIFY2(!heardPart(clipSamples(n)).isEmpty(), qPrintable(QStringLiteral("clip %1 unreadable").arg(n)));
}

bool TestPanelSound::clickButton(int n)
{
    return m_desktop.click(m_desktop.onScreen(Desktop::Buttons[n - 1].center()));
}

qsizetype TestPanelSound::waitForSound(qsizetype from, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const qsizetype first = PulseServer::firstSound(m_pulse.recording(), from);
        if (first >= 0)
            return first;
        QTest::qWait(10);
    }
    return -1;
}

void TestPanelSound::faceButtonPlaysItsClip_data()
{
    QTest::addColumn<int>("button");
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("button %d", n) << n;
}

void TestPanelSound::faceButtonPlaysItsClip()
{
    QFETCH(int, button);

    QString error;
    auto panel = m_desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype before = m_pulse.recording().size();

    QVERIFY(clickButton(button));
    QElapsedTimer clock;
    clock.start();
    // Each clip opens with about 95 ms of silence.
    QVERIFY2(waitForSound(before, 2000) >= 0, "no sound within 2 s of the click");
    QVERIFY2(clock.elapsed() < 600, qPrintable(QStringLiteral("sound began %1 ms after the click").arg(clock.elapsed())));

    const QList<qint16> expected = heardPart(clipSamples(button));
    QTest::qWait(int(expected.size() * 1000 / m_pulse.sinkRate()) + 300);
    const QList<qint16> recorded = m_pulse.stopRecording().mid(before);
    const auto spans = PulseServer::spans(recorded, 900);
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans.first().length(), expected.size());
    QVERIFY2(recorded.mid(spans.first().start, spans.first().length()) == expected,
             "what was played differs from the clip");
}

void TestPanelSound::secondClickCutsTheFirst_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");

    QTest::newRow("another button") << 5 << 2;
    QTest::newRow("same button again") << 3 << 3;
}

void TestPanelSound::secondClickCutsTheFirst()
{
    QFETCH(int, first);
    QFETCH(int, second);

    QString error;
    auto panel = m_desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));
    QVERIFY2(m_pulse.startRecording(), qPrintable(m_pulse.errorString()));
    const qsizetype before = m_pulse.recording().size();

    QVERIFY(clickButton(first));
    QVERIFY2(waitForSound(before, 2000) >= 0, "no sound within 2 s of the first click");
    QTest::qWait(300);
    QVERIFY(clickButton(second));

    const QList<qint16> firstClip = heardPart(clipSamples(first));
    const QList<qint16> secondClip = heardPart(clipSamples(second));
    QTest::qWait(int(secondClip.size() * 1000 / m_pulse.sinkRate()) + 500);
    const QList<qint16> recorded = m_pulse.stopRecording().mid(before);

    // The first clip breaks off; the second follows it in full.
    const auto spans = PulseServer::spans(recorded, 900);
    QCOMPARE(spans.size(), 2);
    QVERIFY2(spans[0].length() < firstClip.size() - m_pulse.sinkRate() / 10, "the first clip was not cut");
    QVERIFY2(recorded.mid(spans[0].start, spans[0].length()) == firstClip.mid(0, spans[0].length()),
             "the first part differs from the first clip");
    QCOMPARE(spans[1].length(), secondClip.size());
    QVERIFY2(recorded.mid(spans[1].start, spans[1].length()) == secondClip,
             "the second part differs from the second clip");
}

QTEST_GUILESS_MAIN(TestPanelSound)
#include "tst_panelsound.moc"
