/*
 * Checks that a WAV image in memory is turned into signed 16-bit samples, or refused with an exact
 * message. Rows of byte strings, assembled chunk by chunk with the WaveWriter helpers, pass
 * through WaveClip::fromWave; accepted ones are compared by rate and samples, rejected ones by
 * error text. A last test parses the clips built in as Qt resources and checks their rate and
 * length.
 */
#include "waveclip.h"
#include "wavewriter.h"

#include <QFile>
#include <QTest>

using namespace WaveWriter;

// Qt Test pairs slots by name: each _data slot fills the table, then its partner runs once per
// row. Renaming one without the other breaks the pair.
class TestWaveClip : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void rejected_data();
    void rejected();
    void realClips();
};

// Reads the clip's bytes as 16-bit values in host byte order, and copies them so that the list
// outlives the clip.
static QList<qint16> samplesOf(const WaveClip &clip)
{
    const auto *p = reinterpret_cast<const qint16 *>(clip.samples().constData());
    return QList<qint16>(p, p + clip.sampleCount());
}

void TestWaveClip::accepted_data()
{
    QTest::addColumn<QByteArray>("wave");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QList<qint16>>("samples");

    // The length is given because the data begins with a zero byte, which would otherwise end the
    // string. Seven is odd, so the chunk calls for a pad byte.
    const QByteArray pcm("\x00\x01\x7f\x80\x81\xff\x80", 7);
    // Each unsigned byte b becomes (b - 128) * 256: 0x00 gives -32768, 0x80 gives 0, 0xff gives
    // 32512.
    const QList<qint16> converted = {-32768, -32512, -256, 0, 256, 32512, 0};

    QTest::newRow("odd count, pad byte, trailing LIST") << waveFile(pcm) << 11025 << converted;
    QTest::newRow("other rate") << waveFile(pcm, 22050) << 22050 << converted;
    QTest::newRow("fmt with extension size")
            << riff(chunk("fmt ", format() + le16(0)) + chunk("data", pcm)) << 11025 << converted;
    QTest::newRow("unknown chunks around")
            << riff(chunk("junk", "xyz") + chunk("fmt ", format()) + chunk("fact", le32(7)) + chunk("data", pcm))
            << 11025 << converted;
    QTest::newRow("data before fmt") << riff(chunk("data", pcm) + chunk("fmt ", format())) << 11025 << converted;
    QTest::newRow("last pad byte missing")
            << riff(chunk("fmt ", format()) + chunk("data", pcm)).chopped(1) << 11025 << converted;
    // Three bytes cannot hold an 8-byte chunk header, so they are ignored, not taken for a
    // truncated chunk.
    QTest::newRow("stray bytes after the last chunk")
            << riff(chunk("fmt ", format()) + chunk("data", pcm)) + "abc" << 11025 << converted;
}

void TestWaveClip::accepted()
{
    QFETCH(QByteArray, wave);
    QFETCH(int, rate);
    QFETCH(QList<qint16>, samples);

    QString error;
    const WaveClip clip = WaveClip::fromWave(wave, &error);
    QVERIFY2(!clip.isNull(), qPrintable(error));
    QCOMPARE(clip.sampleRate(), rate);
    QCOMPARE(samplesOf(clip), samples);
}

void TestWaveClip::rejected_data()
{
    QTest::addColumn<QByteArray>("wave");
    QTest::addColumn<QString>("reason");

    const QByteArray pcm("\x10\x20\x30", 3);
    const QByteArray good = waveFile(pcm);

    QTest::newRow("empty") << QByteArray() << "not a RIFF WAVE file";
    QTest::newRow("header only, cut") << good.first(10) << "not a RIFF WAVE file";
    QTest::newRow("not RIFF") << QByteArray("RIFX") + good.sliced(4) << "not a RIFF WAVE file";
    QTest::newRow("not WAVE") << good.first(8) + "AVI " + good.sliced(12) << "not a RIFF WAVE file";
    QTest::newRow("no fmt") << riff(chunk("data", pcm)) << "no \"fmt \" chunk";
    QTest::newRow("no data") << riff(chunk("fmt ", format())) << "no \"data\" chunk";
    // With both chunks missing, the "fmt " one is the one reported.
    QTest::newRow("no chunks") << riff({}) << "no \"fmt \" chunk";
    QTest::newRow("empty data") << riff(chunk("fmt ", format()) + chunk("data", {})) << "no samples";
    QTest::newRow("fmt too short") << riff(chunk("fmt ", format().first(14)) + chunk("data", pcm))
                                   << "\"fmt \" chunk too short (14 bytes)";
    QTest::newRow("not PCM") << riff(chunk("fmt ", format(3)) + chunk("data", pcm)) << "not PCM (format tag 3)";
    QTest::newRow("extensible") << riff(chunk("fmt ", format(0xfffe)) + chunk("data", pcm))
                                << "not PCM (format tag 65534)";
    QTest::newRow("stereo") << riff(chunk("fmt ", format(1, 2)) + chunk("data", pcm)) << "not mono (2 channels)";
    // The fourth byte makes two whole 16-bit samples, leaving the sample width as the only fault.
    QTest::newRow("16-bit") << riff(chunk("fmt ", format(1, 1, 11025, 16)) + chunk("data", pcm + pcm.first(1)))
                            << "not 8-bit (16 bits per sample)";
    QTest::newRow("rate 0") << riff(chunk("fmt ", format(1, 1, 0)) + chunk("data", pcm)) << "unusable sample rate 0";
    // Keeps the chunk's 8-byte header and two of its three sample bytes.
    QTest::newRow("data cut short") << good.first(good.indexOf("data") + 8 + 2)
                                    << "chunk \"data\" runs past the end of the file";
    // As a signed 32-bit number this size would be -1, which could slip past a bounds check.
    QTest::newRow("huge chunk size") << riff(chunk("fmt ", format()) + "data" + le32(0xffffffffu) + pcm)
                                     << "chunk \"data\" runs past the end of the file";
    // Positive even as a signed 32-bit number, but added to the chunk's data offset of 20 it
    // exceeds that range.
    QTest::newRow("huge chunk before fmt") << riff("junk" + le32(0x7ffffff0u) + chunk("fmt ", format()))
                                           << "chunk \"junk\" runs past the end of the file";
}

void TestWaveClip::rejected()
{
    QFETCH(QByteArray, wave);
    QFETCH(QString, reason);

    QString error;
    const WaveClip clip = WaveClip::fromWave(wave, &error);
    QVERIFY(clip.isNull());
    QCOMPARE(clip.sampleCount(), 0);
    // The whole text is compared, so rewording a message in the parser means changing its row
    // here.
    QCOMPARE(error, reason);
}

// The program's own clips.
void TestWaveClip::realClips()
{
    // Sample counts of clips 1 to 5 in order; replacing a clip means updating its entry.
    const QList<int> samples = {14145, 7649, 11745, 9729, 15201};
    for (int n = 1; n <= 5; ++n) {
        QFile file(QStringLiteral(":/clips/%1.wav").arg(n));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QString error;
        const WaveClip clip = WaveClip::fromWave(file.readAll(), &error);
        QVERIFY2(!clip.isNull(), qPrintable(error));
        QCOMPARE(clip.sampleRate(), 11025);
        QCOMPARE(clip.sampleCount(), samples[n - 1]);
    }
}

QTEST_GUILESS_MAIN(TestWaveClip)
#include "tst_waveclip.moc"
