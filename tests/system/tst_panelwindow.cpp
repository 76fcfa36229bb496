/*
 * Launches the panel program on an X desktop and checks its window from outside, by window
 * properties, geometry and grabbed pixels. One desktop is started before the cases and shared by
 * them, while each case launches a panel of its own and keeps it in a local until it returns. What
 * the window manager or the painting brings about later is polled with a time limit, and values
 * that depend on it are read after that. Cases that need a rival window start a second program and
 * activate it with xdotool.
 */
#include "childprocess.h"
#include "desktop.h"
#include "testtime.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Base 16 with a 0x prefix, so 255 becomes 0xff, a form that wmctrl -i reads as a window id.
QString hex(xcb_window_t window)
{
    return QStringLiteral("0x%1").arg(window, 0, 16);
}

} // namespace

class TestPanelWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void placementAndForm();
    void taskBarEntry_data();
    void taskBarEntry();
    void icon();
    void frameAndButtons();
    void staysAboveActiveWindow();
    void minimiseAndRestore();
    void exitButtonHint();
    void noHint_data();
    void noHint();

private:
    std::unique_ptr<PanelProcess> launch();
    // An ordinary window of another program, at the given place.
    HelperProcess startOtherWindow(const QRect &geometry, xcb_window_t *window);

    // Started once in initTestCase and used by every case, so window lists may hold more than the
    // window a case is about.
    Desktop m_desktop;
};

void TestPanelWindow::initTestCase()
{
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
}

// Qt Test calls this before each data row as well as each plain case, and does not run the case if
// a check here fails.
void TestPanelWindow::init()
{
    // Each case starts with the pointer away from the panel.
    QVERIFY(m_desktop.movePointer({1200, 700}));
}

// QVERIFY expands to a plain return, which a function with a result cannot use. A failed launch
// therefore gives null, with the reason in a warning, and each caller checks the pointer.
std::unique_ptr<PanelProcess> TestPanelWindow::launch()
{
    QString error;
    auto panel = m_desktop.launch(&error);
    if (!panel)
        qWarning("%s", qPrintable(error));
    return panel;
}

// Sets *window to 0 if no new window is viewable within the time limit. Callers hold the returned
// process in a local for as long as they need the window.
HelperProcess TestPanelWindow::startOtherWindow(const QRect &geometry, xcb_window_t *window)
{
    XConnection &x = m_desktop.x();
    // Taken before the program starts, so that windows already there, the panel's among them, are
    // not mistaken for the new one.
    const QList<xcb_window_t> before = x.clientList();
    HelperProcess process(new QProcess);
    process->setProcessEnvironment(m_desktop.session().environment());
    setDiesWithTest(*process);
    // The geometry argument has the X form: a QRect of {450, 0, 500, 300} becomes 500x300+450+0.
    process->start(QStringLiteral("xmessage"),
                   {QStringLiteral("-geometry"),
                    QStringLiteral("%1x%2+%3+%4")
                        .arg(geometry.width())
                        .arg(geometry.height())
                        .arg(geometry.x())
                        .arg(geometry.y()),
                    QStringLiteral("another program")});
    xcb_window_t found = 0;
    // Being listed is not enough, since a window can be managed while it is unmapped. If several
    // new windows qualify, the last in the list is taken.
    const auto shown = [&] {
        for (xcb_window_t candidate : x.clientList()) {
            if (!before.contains(candidate) && x.isViewable(candidate))
                found = candidate;
        }
        return found != 0;
    };
    *window = QTest::qWaitFor(shown, TestTime::ms(5000)) ? found : 0;
    return process;
}

void TestPanelWindow::placementAndForm()
{
    auto panel = launch();
    QVERIFY(panel);
    XConnection &x = m_desktop.x();

    // Polled because the window manager may still be placing the window; the properties below are
    // then read once.
    QTRY_COMPARE_WITH_TIMEOUT(x.geometry(panel->window()), Desktop::PanelRect, TestTime::ms(2000));
    // The four values are the frame's left, right, top and bottom widths. All zero means that no
    // title bar or border is added around the panel.
    QCOMPARE(x.values(panel->window(), "_NET_FRAME_EXTENTS"), QList<quint32>({0, 0, 0, 0}));
    QVERIFY2(x.atomNames(panel->window(), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"),
             qPrintable(x.atomNames(panel->window(), "_NET_WM_STATE").join(' ')));
}

void TestPanelWindow::taskBarEntry_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");

    // The expected titles end at the first dot, so my.panel.exe gives "my" and not "my.panel".
    // PANEL becomes "Panel", but "my" keeps its small first letter.
    QTest::newRow("built program") << QString() << QStringLiteral("glimo");
    QTest::newRow("upper case with extension") << QStringLiteral("PANEL.EXE") << QStringLiteral("Panel");
    QTest::newRow("several dots") << QStringLiteral("my.panel.exe") << QStringLiteral("my");
}

void TestPanelWindow::taskBarEntry()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);

    // Declared before the panel, so it is destroyed after it and the copied program stays in place
    // for as long as the panel object lives.
    QTemporaryDir dir;
    QString program;
    if (!fileName.isEmpty()) {
        program = dir.filePath(fileName);
        // QFile::copy carries the permissions over, so the copy can be executed like the built
        // program.
        QVERIFY(QFile::copy(m_desktop.program(), program));
    }
    QString error;
    auto panel = m_desktop.launch(&error, program);
    QVERIFY2(panel, qPrintable(error));
    XConnection &x = m_desktop.x();

    const QList<xcb_window_t> entries = x.clientsOf(panel->pid());
    // The size is checked first, as first() needs a list that is not empty.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(x.text(entries.first(), "_NET_WM_NAME"), title);
    const QStringList state = x.atomNames(entries.first(), "_NET_WM_STATE");
    QVERIFY2(!state.contains("_NET_WM_STATE_SKIP_TASKBAR"), qPrintable(state.join(' ')));
}

void TestPanelWindow::icon()
{
    auto panel = launch();
    QVERIFY(panel);

    // _NET_WM_ICON: width, height, then width * height ARGB pixels; repeated. The icon follows
    // the first paint; until then openbox puts a 48-pixel icon of its own there. Every size the
    // icon theme has is there, each drawn, so that no task bar or switcher has to scale one up.
    const auto sizes = [this, window = panel->window()] {
        const QList<quint32> data = m_desktop.x().values(window, "_NET_WM_ICON");
        // The map orders the sizes by width, so the expected text does not depend on their order
        // in the property.
        QMap<int, QString> found; // by width
        for (qsizetype at = 0; at + 2 <= data.size();) {
            const QSize size(data[at], data[at + 1]);
            // A 16 x 16 picture at position 0 ends at 0 + 2 + 256 = 258, where the next width is
            // read. The check against the data's size must come before the pixels are scanned.
            const qsizetype end = at + 2 + qsizetype(size.width()) * size.height();
            if (end > data.size())
                return QStringLiteral("truncated after %1 values").arg(at);
            const bool drawn = std::any_of(data.begin() + at + 2, data.begin() + end,
                                           [](quint32 argb) { return qAlpha(argb) != 0; });
            // A picture with no visible pixel adds "(empty)" to the text, so the comparison fails
            // and names the size at fault.
            found.insert(size.width(), QStringLiteral("%1x%2%3").arg(size.width()).arg(size.height()).arg(drawn ? "" : " (empty)"));
            at = end;
        }
        return found.values().join(u' ');
    };
    QTRY_COMPARE_WITH_TIMEOUT(sizes(), QStringLiteral("16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256"), TestTime::ms(5000));
}

void TestPanelWindow::frameAndButtons()
{
    auto panel = launch();
    QVERIFY(panel);

    // Pixel (2, 2) lies just inside the two-pixel ridge. Once it has the panel colour the panel is
    // painted, and the image for the remaining checks is grabbed.
    QTRY_COMPARE_WITH_TIMEOUT(QColor(m_desktop.grabPanel().pixel(2, 2)), QColor(Desktop::PanelColour), TestTime::ms(2000));
    const QImage image = m_desktop.grabPanel();
    if (const QString path = qEnvironmentVariable("GLIMO_SCREENSHOT"); !path.isEmpty())
        QVERIFY2(image.save(path, "PNG"), qPrintable(path));
    auto at = [&image](int x, int y) { return QColor(image.pixel(x, y)); };
    const QColor panelColour(Desktop::PanelColour);

    // The ridge: a light line outside a dark one at the top and left, the
    // other way round at the right and bottom.
    const QColor light = at(0, 0);
    const QColor dark = at(1, 1);
    QVERIFY(light != panelColour && dark != panelColour);
    QVERIFY2(qGray(light.rgb()) > qGray(dark.rgb()), "the outer top-left line is not the lighter one");
    // Columns 136 and 137 are the right ridge and rows 95 and 96 the bottom one, so light is at
    // 136 and 95 there, and dark at 137 and 96.
    for (QPoint p : {QPoint(68, 0), QPoint(0, 48), QPoint(136, 48), QPoint(68, 95), QPoint(136, 95)})
        QCOMPARE(at(p.x(), p.y()), light);
    for (QPoint p : {QPoint(68, 1), QPoint(1, 48), QPoint(137, 48), QPoint(68, 96), QPoint(137, 96)})
        QCOMPARE(at(p.x(), p.y()), dark);
    // The top right and bottom left corners belong to neither line and show the panel colour, as
    // do the two points inside the ridge.
    for (QPoint p : {QPoint(137, 0), QPoint(0, 96), QPoint(2, 2), QPoint(125, 80)})
        QCOMPARE(at(p.x(), p.y()), panelColour);

    // Six buttons of one face colour, each with the panel colour just
    // outside its 23 x 22 rectangle and a picture inside.
    const QColor face = at(Desktop::Buttons[0].x() + 2, Desktop::Buttons[0].y() + 19);
    QVERIFY(face != panelColour);
    for (const QRect &button : Desktop::Buttons) {
        const int l = button.left(), t = button.top();
        const QString where = QStringLiteral("button at %1, %2").arg(l).arg(t);
        // Both points lie outside the square scanned for the picture below, so they show the bare
        // face.
        QVERIFY2(at(l + 2, t + 19) == face && at(l + 20, t + 2) == face, qPrintable(where));
        // The first and last pixels of the rectangle, (0, 0) and (22, 21) from its corner, must
        // already belong to the button; the next check looks one pixel beyond the middle of each
        // side.
        QVERIFY2(at(l, t) != panelColour && at(l + 22, t + 21) != panelColour, qPrintable(where));
        QVERIFY2(at(l - 1, t + 11) == panelColour && at(l + 23, t + 11) == panelColour
                     && at(l + 11, t - 1) == panelColour && at(l + 11, t + 22) == panelColour,
                 qPrintable(where));
        // Counts the pixels that differ from the face in a square of 16 x 16, 256 in all; more
        // than 40 must differ.
        int picturePixels = 0;
        for (int y = t + 3; y < t + 19; ++y) {
            for (int x = l + 4; x < l + 20; ++x)
                picturePixels += at(x, y) != face;
        }
        QVERIFY2(picturePixels > 40, qPrintable(where + QStringLiteral(": no picture")));
    }
}

void TestPanelWindow::staysAboveActiveWindow()
{
    auto panel = launch();
    QVERIFY(panel);
    XConnection &x = m_desktop.x();

    xcb_window_t other = 0;
    auto otherProcess = startOtherWindow({450, 0, 500, 300}, &other);
    QVERIFY2(other, "the covering window did not appear");
    QVERIFY(m_desktop.session().run({QStringLiteral("xdotool"), QStringLiteral("windowactivate"),
                                     QStringLiteral("--sync"), QString::number(other)}));
    QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), other, TestTime::ms(2000));

    const QList<xcb_window_t> stacking = x.stackingList();
    // The list runs from the bottom window to the top one, so the higher index is the window
    // nearer the viewer.
    QVERIFY2(stacking.indexOf(panel->window()) > stacking.indexOf(other),
             "the panel is below the active window");
    QVERIFY(x.atomNames(panel->window(), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
    QTRY_COMPARE_WITH_TIMEOUT(QColor(m_desktop.grabPanel().pixel(2, 2)), QColor(Desktop::PanelColour), TestTime::ms(1000));
}

void TestPanelWindow::minimiseAndRestore()
{
    auto panel = launch();
    QVERIFY(panel);
    XConnection &x = m_desktop.x();
    const xcb_window_t window = panel->window();

    QVERIFY(m_desktop.session().run(
        {QStringLiteral("xdotool"), QStringLiteral("windowminimize"), QString::number(window)}));
    // A minimised window is unmapped but still managed: it gains the hidden state and has to stay
    // in the client list, or nothing could restore it from a task bar.
    QTRY_VERIFY2_WITH_TIMEOUT(!x.isViewable(window), "still mapped after minimising", TestTime::ms(2000));
    QTRY_VERIFY_WITH_TIMEOUT(x.atomNames(window, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"), TestTime::ms(2000));
    QVERIFY2(x.clientList().contains(window), "the task-bar entry went away");

    QVERIFY(m_desktop.session().run(
        {QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-a"), hex(window)}));
    QTRY_VERIFY2_WITH_TIMEOUT(x.isViewable(window), "not shown again after restoring", TestTime::ms(2000));
    QCOMPARE(x.geometry(window), Desktop::PanelRect);
    const QStringList state = x.atomNames(window, "_NET_WM_STATE");
    QVERIFY2(state.contains("_NET_WM_STATE_ABOVE") && !state.contains("_NET_WM_STATE_HIDDEN"),
             qPrintable(state.join(' ')));
    // A window is mapped before its content is painted, so the colour is polled again.
    QTRY_COMPARE_WITH_TIMEOUT(QColor(m_desktop.grabPanel().pixel(2, 2)), QColor(Desktop::PanelColour), TestTime::ms(1000));
}

void TestPanelWindow::exitButtonHint()
{
    auto panel = launch();
    QVERIFY(panel);
    XConnection &x = m_desktop.x();
    // The hint depends on the panel being active, as the last row of noHint shows, so the pointer
    // moves only after that.
    QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), panel->window(), TestTime::ms(2000));

    const QPoint pointer = m_desktop.onScreen(Desktop::Buttons[5].center());
    QVERIFY(m_desktop.movePointer(pointer));
    QElapsedTimer clock;
    clock.start();
    QList<xcb_window_t> tips;
    // The condition stores the list it tests, so the checks below see the same windows that ended
    // the wait.
    const bool shown = QTest::qWaitFor([&] { return !(tips = x.popupsOf(panel->pid())).isEmpty(); }, TestTime::ms(2500));
    const qint64 shownAfter = clock.elapsed();
    QVERIFY2(shown && tips.size() == 1, qPrintable(QStringLiteral("%1 hint windows").arg(tips.size())));
    // The lower limit is a fixed 450 ms; only the upper one goes through TestTime::ms.
    QVERIFY2(shownAfter >= 450 && shownAfter <= TestTime::ms(1500),
             qPrintable(QStringLiteral("hint shown after %1 ms").arg(shownAfter)));

    const xcb_window_t tip = tips.first();
    QCOMPARE(x.atomNames(tip, "_NET_WM_WINDOW_TYPE").value(0), QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP"));
    const QRect tipRect = x.geometry(tip);
    QVERIFY2(tipRect.left() >= pointer.x() - 4 && tipRect.left() <= pointer.x() + 32
                 && tipRect.top() > pointer.y() && tipRect.top() <= pointer.y() + 40,
             "the hint is not just below the pointer");
    // One short word: a few dark letters in a small box.
    QVERIFY2(tipRect.width() >= 16 && tipRect.width() <= 64 && tipRect.height() <= 32,
             qPrintable(QStringLiteral("hint of %1 x %2").arg(tipRect.width()).arg(tipRect.height())));
    // Two pixels are left out at each edge, so that a dark border is not counted as letters.
    const QImage tipImage = x.grab(tipRect);
    int letterPixels = 0;
    for (int row = 2; row < tipImage.height() - 2; ++row) {
        for (int column = 2; column < tipImage.width() - 2; ++column)
            letterPixels += qGray(tipImage.pixel(column, row)) < 100;
    }
    QVERIFY2(letterPixels >= 15, "the hint shows no text");

    // Restarted after the hint has been examined, so the time measured is a little shorter than
    // the hint was really up.
    clock.restart();
    const bool hidden = QTest::qWaitFor([&] { return !x.isViewable(tip); }, TestTime::ms(5000));
    const qint64 shownFor = clock.elapsed();
    QVERIFY2(hidden && shownFor >= 2000 && shownFor <= TestTime::ms(3500),
             qPrintable(QStringLiteral("hint shown for %1 ms").arg(shownFor)));

    // It does not come back while the pointer stays on the button: a second's watch.
    QTest::qWait(1000);
    QVERIFY2(x.popupsOf(panel->pid()).isEmpty(), "the hint came back");
}

void TestPanelWindow::noHint_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("otherProgramActive");

    QTest::newRow("face button") << Desktop::Buttons[0].center() << false;
    QTest::newRow("animated picture") << QPoint(50, 50) << false;
    // The same button brings up a hint in exitButtonHint; here only the active program differs.
    QTest::newRow("exit button, other program active") << Desktop::Buttons[5].center() << true;
}

void TestPanelWindow::noHint()
{
    QFETCH(QPoint, pointer);
    QFETCH(bool, otherProgramActive);

    auto panel = launch();
    QVERIFY(panel);
    XConnection &x = m_desktop.x();
    // The panel's own activation has to be over first, or it could come after the other window's
    // and take the focus back.
    QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), panel->window(), TestTime::ms(2000));

    // Declared outside the block so that the other program is held until the watch below is over.
    HelperProcess otherProcess;
    if (otherProgramActive) {
        xcb_window_t other = 0;
        otherProcess = startOtherWindow({20, 300, 300, 100}, &other);
        QVERIFY2(other, "the other window did not appear");
        QVERIFY(m_desktop.session().run({QStringLiteral("xdotool"), QStringLiteral("windowactivate"),
                                         QStringLiteral("--sync"), QString::number(other)}));
        QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), other, TestTime::ms(2000));
    }

    QVERIFY(m_desktop.movePointer(m_desktop.onScreen(pointer)));
    QElapsedTimer clock;
    clock.start();
    // Looks about every 50 ms, at most some 30 times. A hint like the exit button's, up for 2 s or
    // more, cannot slip between two looks.
    while (clock.elapsed() < 1500) {
        QVERIFY2(x.popupsOf(panel->pid()).isEmpty(),
                 qPrintable(QStringLiteral("a hint appeared after %1 ms").arg(clock.elapsed())));
        QTest::qWait(50);
    }
}

// No QGuiApplication is needed: the test reaches the display through its own X connection, and
// QImage and QColor work without one.
QTEST_GUILESS_MAIN(TestPanelWindow)
#include "tst_panelwindow.moc"
