/*
 * Checks window stacking by the colours in screenshots of a sway session that initTestCase()
 * starts. The helper is driven over its pipes: it prints "shown" after its first paint and answers
 * each line sent to it with "done" after a repaint. Such an answer only says that the client has
 * painted, so each one is followed by polling the output's picture until the expected colour fills
 * the window's place.
 */
#include "childprocess.h"
#include "panelform.h"
#include "swaysession.h"
#include "testtime.h"

#include <QtTest>

#include <algorithm>

// A window held by LayerPlacement on a private headless sway: above an ordinary window that
// covers its place, below it while asked to be (as the panel is while an error box of its own is
// open), and above again after.
class TestLayerPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void belowWhileAskedThenAboveAgain();

private:
    HelperProcess startClient(const QString &program, const QColor &colour);
    // Waits until every pixel of the window's place shows the colour; *seen the last picture's.
    bool waitForPlace(const QColor &colour, QString *seen);
    bool tell(QProcess &window, const QByteArray &line, QString *error);

    SwaySession m_sway;
    QString m_output;
};

namespace {

// Must not reach beyond the helper's 138 x 97 window at 573, 31, since waitForPlace() wants every
// pixel in it to match.
const QRect Place = PanelForm::Rect;
const QColor Window(0x00, 0x80, 0x00);
const QColor Cover(0xff, 0x00, 0xff);

// Takes a single line: a wrong one fails at once instead of being skipped in the hope of a later
// match.
bool readLine(QProcess &process, const QByteArray &expected, QString *error)
{
    QByteArray line;
    const bool read = QTest::qWaitFor(
        [&] {
            // False until a whole line has arrived, so half an answer is never compared.
            if (!process.canReadLine())
                return false;
            line = process.readLine().trimmed();
            return true;
        },
        TestTime::ms(10000));
    if (read && line == expected)
        return true;
    *error = QStringLiteral("waited for \"%1\", got \"%2\"; its errors: %3")
                 .arg(QString::fromLatin1(expected), QString::fromLatin1(line),
                      QString::fromLocal8Bit(process.readAllStandardError()));
    return false;
}

} // namespace

void TestLayerPlacement::initTestCase()
{
    QString error;
    QVERIFY2(m_sway.start(&error), qPrintable(error));
    bool ok = false;
    const QStringList outputs = m_sway.outputs(&ok);
    QVERIFY2(ok && !outputs.isEmpty(), "sway names no output");
    m_output = outputs.constFirst();
    // The cursor is drawn into the output's picture: it stays off the window's place.
    QVERIFY(m_sway.movePointer(QPoint(1200, 700)));
}

HelperProcess TestLayerPlacement::startClient(const QString &program, const QColor &colour)
{
    HelperProcess process(new QProcess);
    QProcessEnvironment environment = m_sway.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    process->setProcessEnvironment(environment);
    setDiesWithTest(*process);
    process->start(program, {colour.name()});
    return process;
}

// Polls fresh pictures until a single one matches throughout. A failed screenshot counts as not
// yet shown, and its error is reported only if the last attempt failed too.
bool TestLayerPlacement::waitForPlace(const QColor &colour, QString *seen)
{
    QImage screen;
    QString error;
    const bool shown = QTest::qWaitFor(
        [&] {
            screen = m_sway.screenshot(m_output, &error);
            if (screen.isNull())
                return false;
            // QRect's bottom() and right() are the last pixels inside it, hence <=: 97 rows from
            // 31 end at 127.
            for (int y = Place.top(); y <= Place.bottom(); ++y) {
                for (int x = Place.left(); x <= Place.right(); ++x) {
                    if (QColor(screen.pixel(x, y)) != colour)
                        return false;
                }
            }
            return true;
        },
        TestTime::ms(10000));
    if (!shown) {
        *seen = screen.isNull() ? error
                                : QStringLiteral("%1 at the top-left corner, %2 at the bottom-right one, wanted %3")
                                      .arg(QColor(screen.pixel(Place.topLeft())).name(),
                                           QColor(screen.pixel(Place.bottomRight())).name(), colour.name());
    }
    return shown;
}

bool TestLayerPlacement::tell(QProcess &window, const QByteArray &line, QString *error)
{
    // The newline completes the line the helper's getline() waits for. It reads one line per
    // notice on its input, so the next is sent only after "done".
    window.write(line + '\n');
    return readLine(window, "done", error);
}

void TestLayerPlacement::belowWhileAskedThenAboveAgain()
{
    QString error;
    HelperProcess window = startClient(QStringLiteral(GLIMO_LAYERWINDOW), Window);
    QVERIFY2(readLine(*window, "shown", &error), qPrintable(error));
    QVERIFY2(waitForPlace(Window, &error), qPrintable(QStringLiteral("alone: ") + error));

    // An ordinary window is tiled over the whole output, the place included.
    HelperProcess cover = startClient(QStringLiteral(GLIMO_COLOURWINDOW), Cover);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QImage screen = m_sway.screenshot(m_output, &error);
                     // The pixel just left of the place lies outside the held window, so it shows
                     // the cover whatever the stacking. Without this wait the next check could
                     // pass before there was anything to be above.
                     return !screen.isNull() && QColor(screen.pixel(Place.left() - 1, Place.top())) == Cover;
                 },
                 TestTime::ms(10000)),
             "the covering window was never shown");
    QVERIFY2(waitForPlace(Window, &error), qPrintable(QStringLiteral("covered: ") + error));

    QVERIFY2(tell(*window, "below", &error), qPrintable(error));
    QVERIFY2(waitForPlace(Cover, &error), qPrintable(QStringLiteral("asked to be below: ") + error));

    QVERIFY2(tell(*window, "above", &error), qPrintable(error));
    QVERIFY2(waitForPlace(Window, &error), qPrintable(QStringLiteral("asked to be above again: ") + error));
    // The same process was moved down and up again; it must not have quit on the way.
    QCOMPARE(window->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestLayerPlacement)
#include "tst_layerplacement.moc"
