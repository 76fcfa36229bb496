/*
 * Starts the panel program again for each data row on one shared desktop and compares what the X
 * server reports, as geometry, pixels or window state, with fixed expectations. Each row first
 * sets up its conditions (text density, environment variables or xrandr monitors) and only then
 * launches, so the panel meets them at its start. Density and monitors belong to the desktop and
 * outlast a panel, so cleanup undoes both after each row. The checks poll with a timeout, because
 * a window may be mapped before it is placed and painted.
 */
#include "childprocess.h"
#include "desktop.h"
#include "testtime.h"

#include <QtTest>

namespace {

// One monitor to define through xrandr, its geometry in pixels of the whole screen. Rows leave out
// the last field for a monitor that is not primary.
struct Monitor
{
    QString name;
    QRect geometry;
    bool primary = false;
};

} // namespace

// Lets the list travel through QVariant, which addColumn and QFETCH need for a type of the test's
// own.
Q_DECLARE_METATYPE(QList<Monitor>)

// The panel's place and size as the X server has them, whatever the environment asks of Qt
// and wherever the primary monitor lies.
class TestPanelDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void scaleVariablesChangeNothing_data();
    void scaleVariablesChangeNothing();
    void waylandRequestRunsOnX11_data();
    void waylandRequestRunsOnX11();
    void placeCountsFromPrimaryMonitor_data();
    void placeCountsFromPrimaryMonitor();

private:
    // The panel's pixels with the animated picture's area cleared: what does not change by itself.
    QImage stillPixels(const QRect &panel);

    Desktop m_desktop;
    // The monitors xrandr has accepted and cleanup still has to delete; empty between rows.
    QList<Monitor> m_monitors;
};

void TestPanelDisplay::initTestCase()
{
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
    // Near the bottom right corner the pointer is clear of every place the rows expect: the lowest
    // of these panels ends at row 427.
    QVERIFY(m_desktop.movePointer({1270, 790}));
}

void TestPanelDisplay::cleanup()
{
    // Qt Test calls this after a failed row too, so a row that stopped half way does not hand its
    // density or monitors to the next.
    QVERIFY(m_desktop.setTextDensity(96));
    for (const Monitor &monitor : std::as_const(m_monitors))
        QVERIFY(m_desktop.session().run({QStringLiteral("xrandr"), QStringLiteral("--delmonitor"), monitor.name}));
    m_monitors.clear();
}

// Blanks everything from the picture's top row down to the panel's bottom, left of the picture's
// right edge. The strip above and the columns to the right stay for comparison. A null grab has no
// rows and comes back null.
QImage TestPanelDisplay::stillPixels(const QRect &panel)
{
    QImage image = m_desktop.x().grab(panel);
    // The picture starts 18 rows down and ends 104 columns in at the design size.
    const int top = panel.height() * 18 / 97;
    // The one extra column makes up for the division rounding down: 170 wide gives 128 + 1, so
    // columns 0 to 128 are cleared, from row 119 * 18 / 97 = 22 on.
    const int right = panel.width() * 104 / 138 + 1;
    for (int y = top; y < image.height(); ++y) {
        for (int x = 0; x < right && x < image.width(); ++x)
            image.setPixel(x, y, 0);
    }
    return image;
}

void TestPanelDisplay::scaleVariablesChangeNothing_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QSize>("size");

    const QSize design(138, 97);
    // Not the design times 120 / 96, which would be about 172 x 121, so the size is written out.
    const QSize at120(170, 119);
    QTest::newRow("QT_SCALE_FACTOR=2") << 96 << QStringList{QStringLiteral("QT_SCALE_FACTOR=2")} << design;
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=2") << 96 << QStringList{QStringLiteral("QT_SCREEN_SCALE_FACTORS=2")}
                                               << design;
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=screen=2")
        << 96 << QStringList{QStringLiteral("QT_SCREEN_SCALE_FACTORS=screen=2")} << design;
    QTest::newRow("QT_AUTO_SCREEN_SCALE_FACTOR=1, 120 dpi")
        << 120 << QStringList{QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR=1")} << at120;
    QTest::newRow("QT_ENABLE_HIGHDPI_SCALING=1, 120 dpi")
        << 120 << QStringList{QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=1")} << at120;
    QTest::newRow("QT_SCALE_FACTOR=2, 120 dpi") << 120 << QStringList{QStringLiteral("QT_SCALE_FACTOR=2")} << at120;
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=2, 120 dpi")
        << 120 << QStringList{QStringLiteral("QT_SCREEN_SCALE_FACTORS=2")} << at120;
    QTest::newRow("all at once, 120 dpi")
        << 120
        << QStringList{QStringLiteral("QT_SCALE_FACTOR=2"), QStringLiteral("QT_SCREEN_SCALE_FACTORS=2"),
                       QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR=1"), QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=1"),
                       QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY=Round"), QStringLiteral("QT_USE_PHYSICAL_DPI=1")}
        << at120;
}

// The panel with a variable set looks exactly as it does without it at the same text density.
void TestPanelDisplay::scaleVariablesChangeNothing()
{
    QFETCH(int, dpi);
    QFETCH(QStringList, settings);
    QFETCH(QSize, size);

    QVERIFY(m_desktop.setTextDensity(dpi));
    // The top-left corner is the same at both densities; only the size differs.
    const QRect expected(QPoint(573, 31), size);
    QString error;
    QImage reference;
    {
        auto plain = m_desktop.launchWith({}, &error);
        QVERIFY2(plain, qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(m_desktop.x().geometry(plain->window()), expected, TestTime::ms(2000));
        // Each try grabs afresh and keeps the result in reference. The null test comes first, so
        // pixel() is not asked of an empty image. The probed pixel, 135, 2 at the design size,
        // lies above the cleared area and shows the panel's colour once it is painted.
        QTRY_VERIFY_WITH_TIMEOUT(!(reference = stillPixels(expected)).isNull()
                                     && QColor(reference.pixel(size.width() - 3, 2)) == QColor(Desktop::PanelColour),
                                 2000);
    }

    auto panel = m_desktop.launchWith(settings, &error);
    QVERIFY2(panel, qPrintable(error));
    XConnection &x = m_desktop.x();
    QTRY_COMPARE_WITH_TIMEOUT(x.geometry(panel->window()), expected, TestTime::ms(2000));
    QTRY_COMPARE_WITH_TIMEOUT(stillPixels(expected), reference, TestTime::ms(2000));
}

void TestPanelDisplay::waylandRequestRunsOnX11_data()
{
    QTest::addColumn<QStringList>("settings");

    const QStringList session{QStringLiteral("WAYLAND_DISPLAY=wayland-glimo-test"),
                              QStringLiteral("XDG_SESSION_TYPE=wayland")};
    QTest::newRow("wayland") << session + QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland")};
    QTest::newRow("wayland-egl") << session + QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland-egl")};
    // Qt takes a list separated by semicolons as platforms to try in turn.
    QTest::newRow("wayland, then xcb") << session + QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland;xcb")};
    QTest::newRow("none named") << session + QStringList{QStringLiteral("QT_QPA_PLATFORM")};
}

void TestPanelDisplay::waylandRequestRunsOnX11()
{
    QFETCH(QStringList, settings);

    QString error;
    auto panel = m_desktop.launchWith(settings, &error);
    QVERIFY2(panel, qPrintable(error));
    XConnection &x = m_desktop.x();
    // A window the X server can measure belongs to an X11 client, which a Wayland window would
    // not.
    QTRY_COMPARE_WITH_TIMEOUT(x.geometry(panel->window()), Desktop::PanelRect, TestTime::ms(2000));
    QVERIFY(x.atomNames(panel->window(), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
}

void TestPanelDisplay::placeCountsFromPrimaryMonitor_data()
{
    QTest::addColumn<QList<Monitor>>("monitors");
    // The primary monitor's corner plus 573, 31: a primary at 560, 0 gives 1133, 31.
    QTest::addColumn<QPoint>("place");

    // Monitors carved out of the 1280 x 800 screen.
    QTest::newRow("primary at the origin, the panel reaching into the next one")
        << QList<Monitor>{{QStringLiteral("primary"), {0, 0, 640, 800}, true},
                          {QStringLiteral("second"), {640, 0, 640, 800}}}
        << QPoint(573, 31);
    QTest::newRow("primary right of a second monitor")
        << QList<Monitor>{{QStringLiteral("primary"), {560, 0, 720, 800}, true},
                          {QStringLiteral("second"), {0, 0, 560, 800}}}
        << QPoint(1133, 31);
    QTest::newRow("primary below a second monitor")
        << QList<Monitor>{{QStringLiteral("primary"), {0, 300, 1280, 500}, true},
                          {QStringLiteral("second"), {0, 0, 1280, 300}}}
        << QPoint(573, 331);
}

void TestPanelDisplay::placeCountsFromPrimaryMonitor()
{
    QFETCH(QList<Monitor>, monitors);
    QFETCH(QPoint, place);

    for (const Monitor &monitor : monitors) {
        // The text is xrandr's width/mm x height/mm + x + y: 640 x 800 at the origin becomes
        // 640/169x800/211+0+0, millimetres rounded down.
        const QRect &g = monitor.geometry;
        // Physical size in millimetres at 96 dpi.
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(g.width())
                                     .arg(g.width() * 254 / 960)
                                     .arg(g.height())
                                     .arg(g.height() * 254 / 960)
                                     .arg(g.x())
                                     .arg(g.y());
        // The asterisk tells xrandr to make the monitor primary and is not part of its name, so
        // cleanup deletes by the bare name.
        QVERIFY(m_desktop.session().run({QStringLiteral("xrandr"), QStringLiteral("--setmonitor"),
                                         monitor.primary ? QLatin1Char('*') + monitor.name : monitor.name, geometry,
                                         monitor.primary ? QStringLiteral("screen") : QStringLiteral("none")}));
        // Added only once xrandr has succeeded, so cleanup does not try to delete a monitor that
        // was never made.
        m_monitors.append(monitor);
    }

    QString error;
    auto panel = m_desktop.launchWith({}, &error);
    QVERIFY2(panel, qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop.x().geometry(panel->window()), QRect(place, QSize(138, 97)), TestTime::ms(2000));
}

QTEST_GUILESS_MAIN(TestPanelDisplay)
#include "tst_paneldisplay.moc"
