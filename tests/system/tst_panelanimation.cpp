#include "desktop.h"
#include "testtime.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSet>
#include <QtTest>

class TestPanelAnimation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loopsOnPanelColour();

private:
    Desktop m_desktop;
};

void TestPanelAnimation::initTestCase()
{
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
}

void TestPanelAnimation::loopsOnPanelColour()
{
    QString error;
    auto panel = m_desktop.launch(&error);
    QVERIFY2(panel, qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop.grabPanel().pixel(2, 2), Desktop::PanelColour, TestTime::ms(2000));

    // The picture's area, columns 4 to 103 and rows 18 to 78 of the panel.
    const QRect area = QRect(4, 18, 100, 61).translated(Desktop::PanelRect.topLeft());
    QSet<QByteArray> pictures;
    // Each change of picture: when it was first seen and what it showed.
    QList<std::pair<qint64, QByteArray>> changes;
    int samples = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4000) {
        const QImage image = m_desktop.x().grab(area);
        QVERIFY(!image.isNull());
        ++samples;
        const QString when = QStringLiteral(" at %1 ms").arg(clock.elapsed());
        int characterPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Checked pixel by pixel without composing a message each time, so that
                // sampling keeps up with the frames even in the sanitizer build.
                const QRgb pixel = image.pixel(x, y) & 0xffffff;
                if (pixel == 0)
                    QFAIL(qPrintable(QStringLiteral("black pixel at %1, %2").arg(x + 4).arg(y + 18) + when));
                // Panel rows 28-35 and 75-77 and columns 4-6 and 102-103
                // lie around the characters, under no button or label.
                const bool around = (y >= 10 && y <= 17) || (y >= 57 && y <= 59)
                    || (y >= 10 && y <= 59 && (x <= 2 || x >= 98));
                if (around && image.pixel(x, y) != Desktop::PanelColour)
                    QFAIL(qPrintable(QStringLiteral("not the panel colour at %1, %2").arg(x + 4).arg(y + 18) + when));
                if (y >= 18 && y <= 56)
                    characterPixels += image.pixel(x, y) != Desktop::PanelColour;
            }
        }
        QVERIFY2(characterPixels > 100, qPrintable(QStringLiteral("no characters") + when));
        const QByteArray picture = QCryptographicHash::hash(
            QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Md5);
        pictures.insert(picture);
        if (changes.isEmpty() || changes.last().second != picture)
            changes.append({clock.elapsed(), picture});
        QTest::qWait(15);
    }
    // A pass shows ten different pictures (frames 10 and 11 repeat 8 and 9).
    QVERIFY2(pictures.size() >= 8, qPrintable(QStringLiteral("%1 different pictures in %2 samples over 4 s")
                                                  .arg(pictures.size())
                                                  .arg(samples)));

    // Twelve changes make a pass of 1740 ms, and the next pass shows the
    // same pictures again. The picture shown when sampling began is left
    // out: its start was not seen.
    constexpr int FramesPerPass = 12;
    QVERIFY2(changes.size() > FramesPerPass + 1,
             qPrintable(QStringLiteral("only %1 picture changes in 4 s").arg(changes.size() - 1)));
    for (qsizetype i = 1; i + FramesPerPass < changes.size(); ++i) {
        const qint64 pass = changes[i + FramesPerPass].first - changes[i].first;
        QVERIFY2(changes[i + FramesPerPass].second == changes[i].second,
                 qPrintable(QStringLiteral("change %1 does not repeat twelve changes later").arg(i)));
        QVERIFY2(qAbs(pass - 1740) <= TestTime::ms(200),
                 qPrintable(QStringLiteral("a pass from change %1 took %2 ms").arg(i).arg(pass)));
    }
}

QTEST_GUILESS_MAIN(TestPanelAnimation)
#include "tst_panelanimation.moc"
