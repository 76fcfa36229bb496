#include "desktop.h"
#include "panelprocess.h"
#include "testtime.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QtTest>

namespace {

QByteArray digest(const QImage &image)
{
    return QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Md5);
}

// How many pixels of the grab, outside the text box (in 1x pixels), are not their 1x pixel, each
// 1x pixel standing for an n x n block; the first of them in *first.
int differences(const QImage &grab, const QImage &reference, int n, const QRect &text, QString *first)
{
    int count = 0;
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            const QPoint p(x / n, y / n);
            if (text.contains(p) || grab.pixel(x, y) == reference.pixel(p))
                continue;
            if (count++ == 0) {
                *first = QStringLiteral("pixel %1, %2 is #%3 where the 1x pixel %4, %5 is #%6")
                             .arg(x).arg(y).arg(grab.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))
                             .arg(p.x()).arg(p.y()).arg(reference.pixel(p) & 0xffffff, 6, 16, QLatin1Char('0'));
            }
        }
    }
    return count;
}

// How many n x n blocks of the grab inside the text box (in 1x pixels) are not of one colour.
int mixedBlocks(const QImage &grab, int n, const QRect &text)
{
    int mixed = 0;
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x <= text.right(); ++x) {
            const QRgb corner = grab.pixel(x * n, y * n);
            bool same = true;
            for (int dy = 0; dy < n && same; ++dy)
                for (int dx = 0; dx < n && same; ++dx)
                    same = grab.pixel(x * n + dx, y * n + dy) == corner;
            mixed += !same;
        }
    }
    return mixed;
}

} // namespace

// On a display scaled by a whole factor N (Xft.dpi N x 96, or more) the panel is the 1x panel
// of the density left over, drawn at N times the pixels: grabbed from the X server, every pixel
// but the credit line's is its 1x pixel as an N x N block, and the credit line is drawn at the
// display's own resolution.
class TestPanelHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void drawnAtWholeFactor_data();
    void drawnAtWholeFactor();

private:
    // Every picture the 1x panel shows at this density over a pass of the animation.
    QList<QImage> referencePanels(int dpi, const QRect &place);

    Desktop m_desktop;
    QHash<int, QList<QImage>> m_references;
};

void TestPanelHiDpi::initTestCase()
{
    // Room for the panel at three times its size.
    m_desktop.session().setScreenSize({2560, 1600});
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
    QVERIFY(m_desktop.movePointer({2500, 1550}));
}

void TestPanelHiDpi::cleanup()
{
    QVERIFY(m_desktop.setTextDensity(96));
}

QList<QImage> TestPanelHiDpi::referencePanels(int dpi, const QRect &place)
{
    if (m_references.contains(dpi))
        return m_references.value(dpi);
    if (!m_desktop.setTextDensity(dpi))
        return {};
    QString error;
    auto panel = m_desktop.launchWith({}, &error);
    if (!panel) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    QElapsedTimer clock;
    clock.start();
    while (m_desktop.x().geometry(panel->window()) != place
           || QColor(m_desktop.x().grab(place).pixel(place.width() - 3, 2)) != QColor(Desktop::PanelColour)) {
        if (clock.elapsed() > TestTime::ms(2000)) {
            qWarning("the 1x panel at %d dpi is not at %d, %d, %d x %d", dpi, place.x(), place.y(), place.width(),
                     place.height());
            return {};
        }
        QTest::qWait(10);
    }
    // A pass of the animation is 1740 ms, its shortest picture 110 ms.
    QList<QImage> panels;
    QSet<QByteArray> seen;
    clock.restart();
    while (clock.elapsed() < 2200) {
        const QImage image = m_desktop.x().grab(place);
        if (!seen.contains(digest(image))) {
            seen.insert(digest(image));
            panels.append(image);
        }
        QTest::qWait(10);
    }
    m_references.insert(dpi, panels);
    return panels;
}

void TestPanelHiDpi::drawnAtWholeFactor_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QStringList>("settings");
    // The density of the 1x panel it is drawn from, where that panel stands and what it holds
    // that the factor does not scale pixel for pixel: the credit line, from its box's top-left
    // corner to the frame.
    QTest::addColumn<int>("baseDpi");
    QTest::addColumn<QRect>("basePlace");
    QTest::addColumn<QPoint>("creditLine");
    QTest::addColumn<QPoint>("exitButton");
    QTest::addColumn<int>("factor");

    const QRect design(573, 31, 138, 97);
    const QRect at120(573, 31, 170, 119);
    QTest::newRow("192 dpi") << 192 << QStringList() << 96 << design << QPoint(22, 78) << QPoint(121, 49) << 2;
    QTest::newRow("192 dpi, Qt's scaling variables set")
        << 192
        << QStringList{QStringLiteral("QT_SCALE_FACTOR=1.5"), QStringLiteral("QT_SCREEN_SCALE_FACTORS=3"),
                       QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR=1"), QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0"),
                       QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough"),
                       QStringLiteral("QT_DPI_ADJUSTMENT_POLICY=Disabled"), QStringLiteral("QT_USE_PHYSICAL_DPI=1")}
        << 96 << design << QPoint(22, 78) << QPoint(121, 49) << 2;
    QTest::newRow("288 dpi") << 288 << QStringList() << 96 << design << QPoint(22, 78) << QPoint(121, 49) << 3;
    // Twice 120 dpi: the 120 dpi panel, its text 1.25 times the design's, at twice the pixels.
    QTest::newRow("240 dpi") << 240 << QStringList() << 120 << at120 << QPoint(27, 96) << QPoint(149, 60) << 2;
}

void TestPanelHiDpi::drawnAtWholeFactor()
{
    QFETCH(int, dpi);
    QFETCH(QStringList, settings);
    QFETCH(int, baseDpi);
    QFETCH(QRect, basePlace);
    QFETCH(QPoint, creditLine);
    QFETCH(QPoint, exitButton);
    QFETCH(int, factor);

    const QList<QImage> references = referencePanels(baseDpi, basePlace);
    QVERIFY2(references.size() >= 8, qPrintable(QStringLiteral("%1 pictures of the 1x panel").arg(references.size())));
    const QRect text(creditLine, QPoint(basePlace.width() - 3, basePlace.height() - 3));

    QVERIFY(m_desktop.setTextDensity(dpi));
    QString error;
    auto panel = m_desktop.launchWith(settings, &error);
    QVERIFY2(panel, qPrintable(error));
    XConnection &x = m_desktop.x();
    // The place in the desktop's logical pixels, counted in the screen's.
    const QRect place(basePlace.topLeft() * factor, basePlace.size() * factor);
    QTRY_COMPARE_WITH_TIMEOUT(x.geometry(panel->window()), place, TestTime::ms(2000));
    QTRY_COMPARE_WITH_TIMEOUT(QColor(x.grab(place).pixel(place.width() - 3 * factor, 2 * factor)),
                              QColor(Desktop::PanelColour), TestTime::ms(2000));

    // Grabs over a few pictures of the animation, each one of the 1x panel's pictures enlarged.
    for (int sample = 0; sample < 5; ++sample) {
        const QImage grab = x.grab(place);
        QVERIFY(!grab.isNull());
        int fewest = grab.width() * grab.height();
        QString first;
        for (const QImage &reference : references) {
            QString where;
            const int count = differences(grab, reference, factor, text, &where);
            if (count < fewest) {
                fewest = count;
                first = where;
            }
        }
        QVERIFY2(fewest == 0, qPrintable(QStringLiteral("grab %1: %2 pixels are not the 1x panel's as %3 x %3 "
                                                        "blocks; the first: %4")
                                             .arg(sample).arg(fewest).arg(factor).arg(first)));
        const int mixed = mixedBlocks(grab, factor, text);
        QVERIFY2(mixed > 20, qPrintable(QStringLiteral("grab %1: the credit line looks enlarged, only %2 of its "
                                                       "%3 x %3 blocks hold more than one colour")
                                            .arg(sample).arg(mixed).arg(factor)));
        QTest::qWait(90);
    }

    // The exit button takes the click where it is drawn.
    QVERIFY(m_desktop.click(place.topLeft() + exitButton * factor));
    QVERIFY2(panel->waitForExit(TestTime::ms(5000)), "the panel did not end on a click on its exit button");
    QCOMPARE(panel->process().exitCode(), 0);
    QVERIFY(m_desktop.movePointer({2500, 1550}));
}

QTEST_GUILESS_MAIN(TestPanelHiDpi)
#include "tst_panelhidpi.moc"
