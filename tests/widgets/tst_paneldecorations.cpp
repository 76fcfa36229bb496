/*
 * Checks the panel's moving picture and credit line pixel by pixel, as the window system received
 * them. The GIF is decoded once into m_movie, the reference for how each frame should look, while
 * init() and cleanup() show and close the panel around each test. Tests that need a certain frame
 * stop the animation and call advance(). The window is then grabbed with onScreen(), and
 * areaMismatch() compares the uncovered part of the picture with the decoded frame.
 */
#include "gifanimationprobe.h"
#include "gifmovie.h"
#include "panelfixture.h"
#include "panelform.h"

#include <QFile>
#include <QScreen>
#include <QTest>

namespace {

const QRgb Black = qRgb(0, 0, 0);
const QColor WindowColour = QColor::fromRgb(PanelForm::Colour);

} // namespace

class TestPanelDecorations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsAtFirstFrame();
    void everyAdvanceShowsItsFrameUnderTheControls();
    void repaintWithoutAdvanceShowsSameFrame();
    void creditLabel();
    void rescaledAreaTakesPictureSize();

private:
    // What the window system was last given for the panel.
    QImage onScreen() const;
    // Pixels of the area not covered by a control above it, against the
    // given frame drawn over the window colour; the first mismatch.
    QString areaMismatch(const QImage &shot, int frame) const;
    QList<QWidget *> controlsAbove() const;

    GifMovie m_movie;
    PanelFixture m_fixture;
    Panel *m_form = nullptr;
};

void TestPanelDecorations::initTestCase()
{
    QFile file(QStringLiteral(":/animation/laugh.gif"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(m_movie.loadFirstFrame(file.readAll()));
    // Goes through to the last frame up front, so that the tests can ask for frames in any order.
    QVERIFY(m_movie.composeThrough(m_movie.frameCount() - 1));
    QCOMPARE(m_movie.frameCount(), 12);
    QCOMPARE(m_movie.size(), QSize(100, 75));
}

void TestPanelDecorations::init()
{
    m_form = m_fixture.show();
    QVERIFY(m_form);
}

void TestPanelDecorations::cleanup()
{
    m_fixture.close();
    m_form = nullptr;
}

QImage TestPanelDecorations::onScreen() const
{
    // Grabs the native window instead of rendering the widget anew, so a missed repaint shows up.
    // RGB32 makes each pixel opaque and so comparable with qRgb() values.
    return m_form->screen()->grabWindow(m_form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QList<QWidget *> TestPanelDecorations::controlsAbove() const
{
    return {m_fixture.creditLabel(), m_fixture.faceButton(1), m_fixture.faceButton(2), m_fixture.faceButton(3),
            m_fixture.faceButton(4)};
}

QString TestPanelDecorations::areaMismatch(const QImage &shot, int frame) const
{
    // In panel coordinates, like the shot; subtracting its top-left gives picture coordinates.
    // With the area at 4, 18, panel pixel 10, 20 is picture pixel 6, 2.
    const QRect area = m_fixture.laughAnimation()->geometry();
    const QImage picture = m_movie.frame(frame);
    const QList<QWidget *> above = controlsAbove();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QPoint p(x, y);
            const auto covers = [p](QWidget *w) { return w->geometry().contains(p); };
            if (std::any_of(above.cbegin(), above.cend(), covers))
                continue;
            const QRgb source = picture.pixel(p - area.topLeft());
            const QRgb expected = qAlpha(source) ? source : WindowColour.rgb();
            // Black is a mismatch even where the frame itself has it, so an area painted black
            // cannot pass.
            if (shot.pixel(p) != expected || shot.pixel(p) == Black) {
                return QStringLiteral("frame %1 at %2, %3: %4 instead of %5")
                    .arg(frame + 1).arg(x).arg(y)
                    .arg(shot.pixel(p), 8, 16).arg(expected, 8, 16);
            }
        }
    }
    return {};
}

void TestPanelDecorations::startsAtFirstFrame()
{
    GifAnimation *animator = m_fixture.laughAnimation();
    QCOMPARE(GifAnimationProbe::frameIndex(*animator), 0);
    // Only 61 of the picture's 75 rows show, on rows 18 to 78 of the panel. The credit label
    // starts at row 78, so the two share that row and areaMismatch() skips the label's part of it.
    QCOMPARE(animator->geometry(), QRect(4, 18, 100, 61));
    QVERIFY(animator->animate());
    QCOMPARE(GifAnimationProbe::period(*animator), 110);

    const QImage shot = onScreen();
    QCOMPARE(areaMismatch(shot, 0), QString());
    // Another frame (the sixth) looks different, so the check tells frames apart.
    QVERIFY(!areaMismatch(shot, 5).isEmpty());
}

void TestPanelDecorations::everyAdvanceShowsItsFrameUnderTheControls()
{
    GifAnimation *animator = m_fixture.laughAnimation();
    animator->setAnimate(false);
    QList<QImage> looks;
    for (QWidget *control : controlsAbove())
        looks.append(control->grab().toImage().convertToFormat(QImage::Format_RGB32));

    // Indexed by frame, not by step: step 4 shows frame 4 with 250, and step 12 wraps round to
    // frame 0 with 110.
    const QList<int> periods{110, 110, 110, 110, 250, 250, 250, 110, 110, 110, 110, 110};
    for (int step = 1; step <= 12; ++step) {
        animator->advance();
        const int frame = step % 12;
        QCOMPARE(GifAnimationProbe::frameIndex(*animator), frame);
        QCOMPARE(GifAnimationProbe::period(*animator), periods.at(frame));

        const QImage shot = onScreen();
        QCOMPARE(areaMismatch(shot, frame), QString());
        for (int i = 0; i < controlsAbove().size(); ++i) {
            QWidget *control = controlsAbove().at(i);
            // The looks were grabbed before the first advance; a picture drawn over a control
            // would change its part of the shot.
            QVERIFY2(shot.copy(control->geometry()) == looks.at(i),
                     qPrintable(QStringLiteral("%1 after frame %2").arg(control->objectName()).arg(frame + 1)));
        }
    }
}

void TestPanelDecorations::repaintWithoutAdvanceShowsSameFrame()
{
    GifAnimation *animator = m_fixture.laughAnimation();
    animator->setAnimate(false);
    for (int i = 0; i < 4; ++i)
        animator->advance();
    const QImage before = onScreen();

    m_form->repaint();
    QCOMPARE(GifAnimationProbe::frameIndex(*animator), 4);
    QCOMPARE(onScreen(), before);
    QCOMPARE(areaMismatch(before, 4), QString());
}

// Blue glyphs with highlight up and to the left of them, in a box the text's
// width plus 2 wide; the picture shows right above it and nothing but the
// window colour to its right.
void TestPanelDecorations::creditLabel()
{
    ShadowLabel *label = m_fixture.creditLabel();
    QCOMPARE(label->text(), QStringLiteral("by Brocadelli - 2001"));
    QFont font = label->font();
    QVERIFY(font.italic());
    QCOMPARE(font.pixelSize(), 11);
    // The glyphs are checked below as pure colours, so the width is measured with the font
    // unsmoothed too.
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const QSize text = metrics.size(Qt::TextShowMnemonic | Qt::TextExpandTabs, label->text());
    // QLabel's own measure of its text, with a pixel either side for the shadow.
    const QRect box = label->geometry();
    QCOMPARE(box, QRect(QPoint(22, 78), label->sizeHint()));
    QCOMPARE(box.width(), text.width() + 2);
    QVERIFY(box.right() < 136);

    m_fixture.laughAnimation()->setAnimate(false);
    m_fixture.laughAnimation()->advance();
    const QImage shot = onScreen();
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb highlight = label->shadowColor().rgb();
    QCOMPARE(highlight, m_form->palette().color(QPalette::Light).rgb());

    int glyphs = 0;
    int shadows = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (p == blue) {
                ++glyphs;
                // Blue in the box's top row or left column has its up-left neighbour outside the
                // box, so there is no shadow to check.
                if (box.contains(x - 1, y - 1)) {
                    const QRgb upLeft = shot.pixel(x - 1, y - 1);
                    QVERIFY(upLeft == blue || upLeft == highlight);
                }
            } else if (p == highlight) {
                ++shadows;
                // A highlight pixel belongs to the glyph pixel one down and right of it: highlight
                // at 30, 85 needs blue at 31, 86.
                QCOMPARE(shot.pixel(x + 1, y + 1), blue);
            } else {
                QCOMPARE(p, WindowColour.rgb());
            }
        }
    }
    // Without these minimums a box of plain window colour would pass the loop.
    QVERIFY(glyphs > 100);
    QVERIFY(shadows > 50);
    QCOMPARE(areaMismatch(shot, 1), QString());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.right() + 1; x < 136; ++x)
            QCOMPARE(shot.pixel(x, y), WindowColour.rgb());
    }
}

void TestPanelDecorations::rescaledAreaTakesPictureSize()
{
    m_form->scaleToTextHeight(16);
    // The position moves from 4, 18 to 5, 22, but the size becomes the picture's own 100 x 75, so
    // its lower rows are no longer cut off.
    QCOMPARE(m_fixture.laughAnimation()->geometry(), QRect(5, 22, 100, 75));
    QCOMPARE(GifAnimationProbe::frameIndex(*m_fixture.laughAnimation()), 0);
}

QTEST_MAIN(TestPanelDecorations)
#include "tst_paneldecorations.moc"
