/*
 * Compares a panel on a screen with a device pixel ratio of 2 with the same panel on a screen with
 * a ratio of 1, without real displays. main() writes both screens to a JSON file and points Qt's
 * offscreen platform at it before the application exists. For each look, init() shows one panel
 * per screen with its animation stopped, shot() brings a panel into that look and grabs it, and
 * the test matches the two images block by block.
 */
#include "application.h"
#include "panelfixture.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The primary screen at 192 dpi, scaled twice over, and beside it a plain one.
constexpr int Factor = 2;
const QRect PrimaryGeometry(0, 0, 2560, 1600);
const QRect PlainGeometry(2560, 0, 1280, 800);

// Null with a single screen, which init() turns into a failure.
QScreen *plainScreen()
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            return screen;
    }
    return nullptr;
}

} // namespace

// The panel in each of its looks on a screen scaled twice over, pixel for pixel against the
// same panel on a plain screen: each pixel a 2 x 2 block, but for the credit line, which is
// drawn at the screen's own resolution.
class TestPanelScaled : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void looksAsThePlainPanelTwiceOver_data();
    void looksAsThePlainPanelTwiceOver();

private:
    QImage shot(Panel *panel, const QString &look);

    std::unique_ptr<Panel> m_scaled;
    std::unique_ptr<Panel> m_plain;
};

void TestPanelScaled::init()
{
    QScreen *plain = plainScreen();
    QVERIFY(plain);
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), qreal(Factor));
    QCOMPARE(plain->devicePixelRatio(), qreal(1));

    m_scaled = std::make_unique<Panel>();
    m_plain = std::make_unique<Panel>();
    m_plain->setScreen(plain);
    // Gives this panel the same offset from its screen's corner as the other has from the
    // primary's: x is 2560 + 573.
    m_plain->move(plain->geometry().topLeft() + QPoint(573, 31));
    for (Panel *panel : {m_scaled.get(), m_plain.get()}) {
        // Both are stopped before they are shown; two running animations could stand at different
        // frames when grabbed.
        panel->findChild<GifAnimation *>()->setAnimate(false);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
    }
    QCOMPARE(m_scaled->devicePixelRatio(), qreal(Factor));
    QCOMPARE(m_plain->devicePixelRatio(), qreal(1));
    QCOMPARE(m_scaled->geometry(), QRect(573, 31, 138, 97));
}

void TestPanelScaled::cleanup()
{
    m_scaled.reset();
    m_plain.reset();
}

QImage TestPanelScaled::shot(Panel *panel, const QString &look)
{
    const QPoint face2 = panel->findChild<PictureButton *>(QStringLiteral("faceButton2"))->geometry().center();
    if (look == QLatin1String("face 2 held down")) {
        QTest::mousePress(panel->windowHandle(), Qt::LeftButton, {}, face2);
    } else if (look == QLatin1String("focus on face 3")) {
        panel->activateWindow();
        // QVERIFY cannot be used in a function that returns a value; the null image fails the
        // caller's size check instead.
        if (!QTest::qWaitForWindowActive(panel))
            return {};
        // Each Tab goes to the widget that has the focus at that moment, so focusWidget() is asked
        // again for the second.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Grabbed while the button is still down, as releasing it first would lose the held look. The
    // scaled panel's grab comes in device pixels, 276 x 194.
    const QImage image = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (look == QLatin1String("face 2 held down"))
        QTest::mouseRelease(panel->windowHandle(), Qt::LeftButton, {}, face2);
    return image;
}

void TestPanelScaled::looksAsThePlainPanelTwiceOver_data()
{
    QTest::addColumn<QString>("look");
    QTest::newRow("at rest") << QStringLiteral("at rest");
    QTest::newRow("face 2 held down") << QStringLiteral("face 2 held down");
    QTest::newRow("focus on face 3") << QStringLiteral("focus on face 3");
}

void TestPanelScaled::looksAsThePlainPanelTwiceOver()
{
    QFETCH(QString, look);

    const QImage plain = shot(m_plain.get(), look);
    const QImage scaled = shot(m_scaled.get(), look);
    QCOMPARE(plain.size(), QSize(138, 97));
    QCOMPARE(scaled.size(), plain.size() * Factor);

    // The credit line, from its box to the frame.
    const QRect text(m_plain->findChild<ShadowLabel *>()->pos(), QPoint(plain.width() - 3, plain.height() - 3));
    int mixed = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb pixel = plain.pixel(x, y);
            bool same = true;
            for (int dy = 0; dy < Factor; ++dy) {
                for (int dx = 0; dx < Factor; ++dx) {
                    // Plain pixel 10, 20 stands for device columns 20 and 21 in rows 40 and 41.
                    // Outside the text each of the four must equal the plain pixel; inside it they
                    // are only compared with the block's top-left one.
                    const QRgb device = scaled.pixel(x * Factor + dx, y * Factor + dy);
                    same = same && device == scaled.pixel(x * Factor, y * Factor);
                    if (!text.contains(x, y) && device != pixel) {
                        QFAIL(qPrintable(QStringLiteral("device pixel %1, %2 is #%3 where the plain pixel %4, %5 is #%6")
                                             .arg(x * Factor + dx).arg(y * Factor + dy)
                                             .arg(device & 0xffffff, 6, 16, QLatin1Char('0')).arg(x).arg(y)
                                             .arg(pixel & 0xffffff, 6, 16, QLatin1Char('0'))));
                    }
                }
            }
            // Adds 1 for a text block whose device pixels differ; text merely enlarged from 1x
            // would add nothing.
            mixed += text.contains(x, y) && !same;
        }
    }
    QVERIFY2(mixed > 20, qPrintable(QStringLiteral("the credit line looks enlarged: only %1 of its blocks hold more "
                                                   "than one colour").arg(mixed)));
}

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    QJsonArray screens;
    // 192 dpi over a base of 96 gives the factor 2; dpr stays 1, so the factor comes from the
    // density alone.
    for (const auto &[name, geometry, dpi] : {std::tuple{"primary", PrimaryGeometry, 96 * Factor},
                                             std::tuple{"second", PlainGeometry, 96}}) {
        screens.append(QJsonObject{{QStringLiteral("name"), QLatin1String(name)},
                                   {QStringLiteral("x"), geometry.x()},
                                   {QStringLiteral("y"), geometry.y()},
                                   {QStringLiteral("width"), geometry.width()},
                                   {QStringLiteral("height"), geometry.height()},
                                   {QStringLiteral("logicalDpi"), dpi},
                                   {QStringLiteral("logicalBaseDpi"), 96},
                                   {QStringLiteral("dpr"), 1}});
    }
    QFile file(dir.filePath(QStringLiteral("screens.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), screens}}).toJson()) < 0)
        return 1;
    file.close();
    // Has to be set before the Application is constructed, since Qt loads its platform plugin
    // then. dir is declared first in main(), so the file outlives the application.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file.fileName()));
    Application app(argc, argv, StartupChecks().apply());
    TestPanelScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panelscaled.moc"
