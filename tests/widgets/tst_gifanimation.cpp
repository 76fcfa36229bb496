#include "gifanimation.h"
#include "gifanimationprobe.h"
#include "gifwriter.h"
#include "standinpanel.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// qRgb() sets the alpha to 255, so these values can be compared directly with the opaque pixels
// that QImage::pixel() returns.
const QRgb Black = qRgb(0, 0, 0);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Blue = qRgb(0, 0, 255);

} // namespace

class TestGifAnimation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boundsBeforeThePictureKeptAfterItTakeItsSize();
    void newPictureStartsAtItsFirstFrame();
    void advanceLoopsWithDisplayTimes();
    void nothingAdvances_data();
    void nothingAdvances();
    void clockAdvancesOnlyWhenAnimating();
    void paintsFrameOverWindowColour();
    void unreadableStreamShowsNothing_data();
    void unreadableStreamShowsNothing();

private:
    QString writeFile(const QString &name, const QByteArray &data);
    void place(GifAnimation &animator, bool animate = false);

    // Removes its files when the test object is destroyed, so the paths below stay usable for the
    // whole run.
    QTemporaryDir m_dir;
    QString m_moviePath; // 10 x 8 screen, frames of 50, 110 and 250 ms
    QString m_stillPath; // one frame
};

QString TestGifAnimation::writeFile(const QString &name, const QByteArray &data)
{
    // A failed open or a short write ends the whole run through qFatal(). The file is closed, and
    // its buffer written out, when the function returns.
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

// Qt Test runs this once, before the tests and their data functions, which rely on the two paths
// set here.
void TestGifAnimation::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Entries 3 and 4 are the same black, but only 3 is named as transparent below. The painting
    // test expects the window colour in place of both.
    const QList<QRgb> palette{Red, Green, Blue, Black, Black};
    auto frame = [](QRect rect, int delay) {
        GifFrame f = solidFrame(rect, 4);
        // GIF delays count hundredths of a second, so 5, 11 and 25 below become 50, 110 and 250
        // ms.
        f.delay = delay;
        f.transparentIndex = 3;
        // Disposal 2 clears the frame's area before the next frame is drawn, so nothing red from
        // frame 1 may remain in frame 2.
        f.disposal = 2;
        return f;
    };
    // Frame 1: red 2 x 2 block at the top-left and a red row at the bottom
    // (rows 5 to 7 fall outside a 5-row area). Frame 2: one green pixel.
    // Frame 3: one blue pixel. Everything else is black, of two entries.
    GifFrame first = frame({0, 0, 10, 8}, 5);
    // Pixels are stored row by row, 10 to a row here, so 0 and 1 are the start of row 0, and 10
    // and 11 the start of row 1.
    for (int i : {0, 1, 10, 11})
        first.pixels[i] = 0;
    for (int x = 0; x < 10; ++x)
        first.pixels[70 + x] = 0;
    // Column 5 of row 1: a single transparent pixel among the opaque black ones.
    first.pixels[15] = 3;
    GifFrame second = frame({2, 2, 3, 3}, 11);
    // The middle of a 3 x 3 frame placed at (2, 2), so the green pixel lands at (3, 3) on the
    // screen.
    second.pixels[4] = 1;
    GifFrame third = frame({4, 4, 2, 2}, 25);
    // The frame's own top-left pixel, so blue lands at (4, 4), in the last row that a 5-row area
    // shows.
    third.pixels[0] = 2;
    m_moviePath = writeFile("movie.gif", writeGif({10, 8}, palette, {first, second, third}));
    m_stillPath = writeFile("still.gif", writeGif({10, 8}, palette, {first}));
}

// The order the panel's form applies its settings in.
void TestGifAnimation::place(GifAnimation &animator, bool animate)
{
    // The bounds must come before the picture: set after it, they would take the picture's 10 x 8
    // size, and the area would no longer cut off rows 5 to 7.
    animator.setGeometry(4, 18, 10, 5);
    animator.setAnimate(animate);
    animator.setImage(m_moviePath);
}

// The picture (10 x 8) is read as it is set, before anything is shown; the bounds the form gave
// before it are kept, later ones take its size.
void TestGifAnimation::boundsBeforeThePictureKeptAfterItTakeItsSize()
{
    StandInPanel panel(QSize(40, 40));
    GifAnimation animator(&panel);
    place(animator);
    QCOMPARE(animator.frameCount(), 3);
    QCOMPARE(GifAnimationProbe::period(animator), 50);
    QCOMPARE(animator.geometry(), QRect(4, 18, 10, 5));

    // With a picture loaded, only the position is taken from the call: 12 x 12 becomes 10 x 8
    // here, and the smaller 3 x 4 below does too.
    animator.setGeometry(6, 20, 12, 12);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(animator.geometry(), QRect(6, 20, 10, 8));

    animator.setGeometry(1, 2, 3, 4);
    QCOMPARE(animator.geometry(), QRect(1, 2, 10, 8));
}

// Whatever frame the last picture was at, and after a picture that could not be read.
void TestGifAnimation::newPictureStartsAtItsFirstFrame()
{
    StandInPanel panel(QSize(40, 40));
    GifAnimation animator(&panel);
    place(animator);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Two advances lead from frame 0 to the last frame, so the resets to 0 below are real changes.
    animator.advance();
    animator.advance();
    QCOMPARE(GifAnimationProbe::frameIndex(animator), 2);

    for (const QString &path : {m_moviePath, m_dir.filePath("absent.gif")}) {
        animator.setImage(path);
        QCOMPARE(GifAnimationProbe::frameIndex(animator), 0);
    }
    // The path tried last could not be read, so this also checks that a failed load does not spoil
    // the next one.
    animator.setImage(m_moviePath);
    QCOMPARE(GifAnimationProbe::frameIndex(animator), 0);
    QCOMPARE(GifAnimationProbe::period(animator), 50);
    const QImage area = animator.grab().toImage();
    // The pixel (1, 1) belongs to the red block that only frame 1 has, so the picture shown agrees
    // with the index.
    QCOMPARE(area.pixel(1, 1), Red);
}

void TestGifAnimation::advanceLoopsWithDisplayTimes()
{
    StandInPanel panel(QSize(40, 40));
    GifAnimation animator(&panel);
    place(animator);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // Frame index and display time expected after each advance, starting from frame 0. The third
    // step wraps from 2 to 0, and the fourth shows that the loop carries on.
    const QList<std::pair<int, int>> expected{{1, 110}, {2, 250}, {0, 50}, {1, 110}};
    for (const auto &[index, period] : expected) {
        animator.advance();
        QCOMPARE(GifAnimationProbe::frameIndex(animator), index);
        QCOMPARE(GifAnimationProbe::period(animator), period);
    }
}

void TestGifAnimation::nothingAdvances_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("area hidden") << "hidden";
    QTest::newRow("single frame") << "still";
    QTest::newRow("window never shown") << "unshown";
    QTest::newRow("window minimised") << "minimised";
    QTest::newRow("no picture") << "none";
}

void TestGifAnimation::nothingAdvances()
{
    QFETCH(QString, situation);

    StandInPanel panel(QSize(40, 40));
    GifAnimation animator(&panel);
    // Starts from the three-frame movie with the clock off; each situation then changes one thing,
    // so the index can move only through the advance() call below.
    place(animator);
    if (situation == "still")
        animator.setImage(m_stillPath);
    if (situation == "none")
        animator.setImage(QString());
    // Qt does not show an explicitly hidden child along with its parent, so the area stays hidden
    // after panel.show().
    if (situation == "hidden")
        animator.hide();
    if (situation == "minimised")
        panel.showMinimized();
    else if (situation != "unshown")
        panel.show();

    animator.advance();
    QCOMPARE(GifAnimationProbe::frameIndex(animator), 0);
}

void TestGifAnimation::clockAdvancesOnlyWhenAnimating()
{
    StandInPanel panel(QSize(40, 40));
    // Has the same movie and bounds as the running one but no clock, so it shows that the passing
    // time alone moves nothing.
    GifAnimation still(&panel);
    place(still);
    GifAnimation running(&panel);
    place(running, true);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // The first wait is the initial 1000 ms; then 50 ms for frame 1 and
    // 110 ms for frame 2.
    QTRY_COMPARE_WITH_TIMEOUT(GifAnimationProbe::frameIndex(running), 2, 3000);
    QCOMPARE(GifAnimationProbe::frameIndex(still), 0);

    running.setAnimate(false);
    const int stopped = GifAnimationProbe::frameIndex(running);
    QTest::qWait(400);
    QCOMPARE(GifAnimationProbe::frameIndex(running), stopped);
}

void TestGifAnimation::paintsFrameOverWindowColour()
{
    StandInPanel panel(QSize(40, 40));
    GifAnimation animator(&panel);
    place(animator);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // Grabs the whole panel rather than the widget, so that painting beyond the widget's bounds is
    // noticed too.
    auto areaPixels = [&]() {
        const QImage shot = panel.grab().toImage();
        // Pixel counts inside the area; drawing outside it counts as black.
        QHash<QRgb, int> count;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (animator.geometry().contains(x, y))
                    ++count[p];
                else if (p != ParentPaint.rgb())
                    ++count[Black];
            }
        }
        return std::pair{shot, count};
    };

    const QPoint origin = animator.pos();
    auto [first, firstCount] = areaPixels();
    QCOMPARE(firstCount.value(Black), 0);
    // Only the 2 x 2 block counts: the ten red pixels of row 7 are cut off by the 5-row area. The
    // other 46 of its 50 pixels show the window colour.
    QCOMPARE(firstCount.value(Red), 4);
    QCOMPARE(firstCount.value(WindowColour.rgb()), 50 - 4);
    QCOMPARE(first.pixel(origin + QPoint(1, 1)), Red);
    // The frame's bottom row lies below the area.
    QCOMPARE(first.pixel(origin + QPoint(0, 7)), ParentPaint.rgb());

    animator.advance();
    auto [second, secondCount] = areaPixels();
    QCOMPARE(secondCount.value(Black), 0);
    QCOMPARE(secondCount.value(Green), 1);
    // 50 pixels less the green one, so the red block of frame 1 is gone.
    QCOMPARE(secondCount.value(WindowColour.rgb()), 49);
    QCOMPARE(second.pixel(origin + QPoint(3, 3)), Green);

    animator.advance();
    auto [third, thirdCount] = areaPixels();
    QCOMPARE(thirdCount.value(Black), 0);
    QCOMPARE(thirdCount.value(Blue), 1);
    QCOMPARE(thirdCount.value(WindowColour.rgb()), 49);

    // A repaint without an advance shows the same frame again.
    animator.repaint();
    QCOMPARE(panel.grab().toImage(), third);
}

void TestGifAnimation::unreadableStreamShowsNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << m_dir.filePath("absent.gif");
    QTest::newRow("not a GIF") << writeFile("text.gif", "GIF? no, only a text file");
    QByteArray truncated;
    {
        QFile file(m_moviePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        truncated = file.readAll();
        // Cuts the end off a valid movie. The test expects no frames at all from it, so a stream
        // cut short is rejected as a whole.
        truncated.chop(20);
    }
    QTest::newRow("truncated") << writeFile("truncated.gif", truncated);
}

void TestGifAnimation::unreadableStreamShowsNothing()
{
    QFETCH(QString, path);

    StandInPanel panel(QSize(40, 40));
    GifAnimation animator(&panel);
    // A good movie is loaded first, with the clock on, so the failed load has to drop its frames
    // and not just leave an empty widget empty.
    place(animator, true);
    animator.setImage(path);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // With no frames to step through, the call must leave the index at 0.
    animator.advance();

    QCOMPARE(animator.frameCount(), 0);
    QCOMPARE(GifAnimationProbe::frameIndex(animator), 0);
    const QImage area = animator.grab().toImage();
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x)
            QCOMPARE(area.pixel(x, y), WindowColour.rgb());
    }
}

QTEST_MAIN(TestGifAnimation)
#include "tst_gifanimation.moc"
