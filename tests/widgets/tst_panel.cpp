#include "application.h"
#include "changedpixels.h"
#include "panelfixture.h"
#include "panelform.h"

#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QPainter>
#include <qdrawutil.h>
#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

namespace {

QRgb pixelAt(const QImage &image, QPoint p)
{
    return image.pixel(p);
}

// A 16 x 16 picture whose pixels are all distinct, with the key colour at the bottom-left
// corner and at (3, 5).
QImage testPicture(QRgb key)
{
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, qRgb(10 + x * 10, 10 + y * 10, 200));
    image.setPixel(0, 15, key);
    image.setPixel(3, 5, key);
    return image;
}

// The dotted line's rectangle in the button's coordinates.
QRect focusMark(const PictureButton *button)
{
    constexpr int in = PanelForm::ButtonFrame;
    return button->rect().adjusted(in, in, -in, -in);
}

} // namespace

class TestPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layoutMatchesTable();
    void framePixels();
    void labelStaysInsideFrame_data();
    void labelStaysInsideFrame();
    void buttonLook();
    void exitButtonShowsFirstImage();
    void facesAskForTheirLaughs_data();
    void facesAskForTheirLaughs();
    void keyboard_data();
    void keyboard();
    void heldReturnPressesOnce();
    void focusMarkOnlyFromKeyboard();
    void exitButtonHint();
    void densityScaling();
    // Last: once the application has been told to exit, no further event loop runs.
    void closeEndsLoopAfterQueuedEvents();

private:
    // The buttons whose focus mark, each dot of it, the window system was last given, in a
    // list; a button with only some of the dots is listed as partly marked.
    QString marksOnScreen() const;

    PanelFixture m_fixture;
    Panel *m_form = nullptr;
};

void TestPanel::init()
{
    m_form = m_fixture.show();
    QVERIFY(m_form);
}

void TestPanel::cleanup()
{
    m_fixture.close();
    m_form = nullptr;
}

QString TestPanel::marksOnScreen() const
{
    const QImage screen = m_form->screen()->grabWindow(m_form->winId()).toImage();
    QStringList marked;
    for (PictureButton *button : m_form->findChildren<PictureButton *>()) {
        const QRect mark = focusMark(button).translated(button->pos());
        const QRgb ink = button->palette().color(QPalette::ButtonText).rgb();
        int dots = 0;
        int inked = 0;
        const auto dot = [&](int x, int y) {
            ++dots;
            inked += screen.pixel(x, y) == ink;
        };
        for (int x = mark.left(); x <= mark.right(); x += 2) {
            dot(x, mark.top());
            dot(x, mark.bottom());
        }
        for (int y = mark.top(); y <= mark.bottom(); y += 2) {
            dot(mark.left(), y);
            dot(mark.right(), y);
        }
        if (inked == dots)
            marked.append(button->objectName());
        else if (inked > 0)
            marked.append(button->objectName() + QStringLiteral(" partly (%1 of %2 dots)").arg(inked).arg(dots));
    }
    return marked.join(QStringLiteral(", "));
}

void TestPanel::layoutMatchesTable()
{
    QCOMPARE(m_form->logicalDpiY(), Panel::DesignDpi);
    QCOMPARE(m_form->objectName(), QStringLiteral("Panel"));
    QCOMPARE(m_form->pos(), PanelForm::Place);
    QCOMPARE(m_form->size(), PanelForm::Size);
    QCOMPARE(m_form->frameGeometry().size(), PanelForm::Size);
    QCOMPARE(m_form->color().rgb(), PanelForm::Colour);
    QVERIFY(m_form->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(m_form->windowFlags() & Qt::WindowStaysOnTopHint);

    // The label's size follows its text.
    const QList<QPair<QWidget *, QRect>> table = {
        {m_fixture.laughAnimation(), PanelForm::Animation},
        {m_fixture.creditLabel(), QRect(PanelForm::CreditLabel.topLeft(), QSize())},
        {m_fixture.faceButton(1), PanelForm::Buttons[0]}, {m_fixture.faceButton(2), PanelForm::Buttons[1]},
        {m_fixture.faceButton(3), PanelForm::Buttons[2]}, {m_fixture.faceButton(4), PanelForm::Buttons[3]},
        {m_fixture.faceButton(5), PanelForm::Buttons[4]}, {m_fixture.exitButton(), PanelForm::Buttons[5]},
    };
    const QObjectList stacking = m_form->children();
    int previous = -1;
    for (const auto &[control, rect] : table) {
        if (rect.isEmpty())
            QCOMPARE(control->geometry().topLeft(), rect.topLeft());
        else
            QCOMPARE(control->geometry(), rect);
        QVERIFY(!control->isWindow());
        QVERIFY(!control->testAttribute(Qt::WA_NativeWindow));
        const int index = stacking.indexOf(control);
        QVERIFY2(index > previous, qPrintable(control->objectName()));
        previous = index;
    }
}

void TestPanel::framePixels()
{
    const QImage image = m_form->grab().toImage();
    const QRgb highlight = m_form->palette().color(QPalette::Light).rgb();
    const QRgb shadow = m_form->palette().color(QPalette::Dark).rgb();
    const QRgb window = PanelForm::Colour;
    QVERIFY(highlight != shadow && highlight != window && shadow != window);
    QCOMPARE(pixelAt(image, {0, 0}), highlight);
    QCOMPARE(pixelAt(image, {136, 95}), highlight);
    QCOMPARE(pixelAt(image, {136, 0}), highlight);
    QCOMPARE(pixelAt(image, {1, 1}), shadow);
    QCOMPARE(pixelAt(image, {137, 96}), shadow);
    QCOMPARE(pixelAt(image, {137, 50}), shadow);
    QCOMPARE(pixelAt(image, {137, 0}), window);
    QCOMPARE(pixelAt(image, {0, 96}), window);
    QCOMPARE(pixelAt(image, {2, 2}), window);
    QCOMPARE(pixelAt(image, {125, 80}), window);
}

// Whatever face a machine ends up with, the credit line never draws over the frame's lines.
void TestPanel::labelStaysInsideFrame_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("textHeight");
    QTest::newRow("named face") << QString() << 11 << 13;
    QTest::newRow("missing face") << QStringLiteral("No Such Face") << 11 << 13;
    QTest::newRow("wide face") << QString() << 16 << 13;
    QTest::newRow("wide and tall face") << QString() << 30 << 13;
    QTest::newRow("denser display, wide face") << QString() << 22 << 16;
}

void TestPanel::labelStaysInsideFrame()
{
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(int, textHeight);

    if (textHeight != Panel::DesignTextHeight)
        m_form->scaleToTextHeight(textHeight);
    QFont font = m_fixture.creditLabel()->font();
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setPixelSize(pixelSize);
    ShadowLabel *label = m_fixture.creditLabel();
    label->setFont(font);
    // Measured in that face, as the panel measures it.
    label->adjustSize();

    const QRect inside = m_form->rect().adjusted(2, 2, -2, -2);
    QVERIFY2(inside.contains(label->geometry()), qPrintable(QStringLiteral("label at %1,%2 %3 x %4")
            .arg(label->x()).arg(label->y()).arg(label->width()).arg(label->height())));
    // Up to the frame, the box is as big as the text.
    QCOMPARE(label->size(), label->sizeHint().boundedTo(QSize(inside.right() + 1 - label->x(), inside.bottom() + 1 - label->y())));

    const QImage image = m_form->grab().toImage();
    const QRgb highlight = m_form->palette().color(QPalette::Light).rgb();
    const QRgb shadow = m_form->palette().color(QPalette::Dark).rgb();
    const int right = m_form->width() - 1;
    const int bottom = m_form->height() - 1;
    for (int y = label->y(); y < bottom; ++y) {
        QCOMPARE(pixelAt(image, {right - 1, y}), highlight);
        QCOMPARE(pixelAt(image, {right, y}), shadow);
    }
    for (int x = label->x(); x < right; ++x) {
        QCOMPARE(pixelAt(image, {x, bottom - 1}), highlight);
        QCOMPARE(pixelAt(image, {x, bottom}), shadow);
    }
}

void TestPanel::buttonLook()
{
    QTemporaryDir dir;
    const QRgb key = qRgb(225, 207, 207);
    const QImage picture = testPicture(key);
    QVERIFY(picture.save(dir.filePath("face.bmp")));

    PictureButton *button = m_fixture.faceButton(1);
    button->setPicture(dir.filePath("face.bmp"));
    // Raised, the picture's top-left corner lies at (4, 3), where its first pixel shows.
    const auto firstPixelAt = [&] {
        const QImage shot = button->grab().toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == picture.pixel(0, 0))
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    QCOMPARE(firstPixelAt(), QPoint(4, 3));

    QImage face(23, 22, QImage::Format_RGB32);
    for (bool pressed : {false, true}) {
        QPainter painter(&face);
        qDrawWinButton(&painter, face.rect(), button->palette(), pressed, &button->palette().button());
        painter.end();

        if (pressed)
            QTest::mousePress(m_form->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        const QImage shot = button->grab().toImage();
        const QPoint origin = pressed ? QPoint(5, 4) : QPoint(4, 3);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QPoint p = origin + QPoint(x, y);
                const QRgb expected = picture.pixel(x, y) == key ? face.pixel(p) : picture.pixel(x, y);
                QVERIFY2(shot.pixel(p) == expected, qPrintable(QStringLiteral("picture pixel %1, %2").arg(x).arg(y)));
            }
        }
        // Around the picture, the classic push-button frame, pixel for pixel.
        for (int y = 0; y < face.height(); ++y) {
            for (int x = 0; x < face.width(); ++x) {
                if (!QRect(origin, QSize(16, 16)).contains(x, y))
                    QVERIFY2(shot.pixel(x, y) == face.pixel(x, y), qPrintable(QStringLiteral("frame pixel %1, %2: #%3, not #%4").arg(x).arg(y).arg(shot.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0')).arg(face.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))));
            }
        }
    }
    QTest::mouseRelease(m_form->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
}

void TestPanel::exitButtonShowsFirstImage()
{
    QTemporaryDir dir;
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(qRgb(128, 128, 0));
    strip.setPixel(8, 7, qRgb(255, 0, 0));
    strip.setPixel(24, 7, qRgb(127, 127, 127));
    QVERIFY(strip.save(dir.filePath("exit.bmp")));

    PictureButton *button = m_fixture.exitButton();
    button->setPicture(dir.filePath("exit.bmp"));
    QCOMPARE(button->imageCount(), 2);
    const QImage shot = button->grab().toImage();
    QCOMPARE(shot.pixel(QPoint(4, 3) + QPoint(8, 7)), qRgb(255, 0, 0));
    QCOMPARE(shot.pixelColor(4, 3), button->palette().color(QPalette::Button));
}

void TestPanel::facesAskForTheirLaughs_data()
{
    QTest::addColumn<int>("face");
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("face %d", n) << n;
}

// Face n asks for laugh n once a click is complete: not on the press, and not when the button
// is let go off the face. The panel itself plays nothing.
void TestPanel::facesAskForTheirLaughs()
{
    QFETCH(int, face);
    QSignalSpy asked(m_form, &Panel::clipRequested);
    QWindow *window = m_form->windowHandle();
    const QPoint on = m_fixture.faceButton(face)->geometry().center();
    // Below the row of faces, on no button.
    const QPoint off = on + QPoint(0, 15);

    QTest::mousePress(window, Qt::LeftButton, {}, on);
    QCOMPARE(asked.size(), 0);
    QTest::mouseRelease(window, Qt::LeftButton, {}, on);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toInt(), face);

    QTest::mousePress(window, Qt::LeftButton, {}, on);
    QTest::mouseMove(window, off);
    QTest::mouseRelease(window, Qt::LeftButton, {}, off);
    QCOMPARE(asked.size(), 1);
}

void TestPanel::keyboard_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("focused");
    // The laugh asked for, 0 for none.
    QTest::addColumn<int>("clip");

    const int tab = Qt::Key_Tab, back = Qt::Key_Backtab;
    QTest::newRow("Tab moves on to face 2") << QList<int>{tab} << "faceButton2" << 0;
    QTest::newRow("Tab x5 reaches the exit button") << QList<int>{tab, tab, tab, tab, tab} << "exitButton" << 0;
    QTest::newRow("Tab x6 comes round to face 1") << QList<int>{tab, tab, tab, tab, tab, tab} << "faceButton1" << 0;
    QTest::newRow("Shift+Tab goes round to the exit button") << QList<int>{back} << "exitButton" << 0;
    QTest::newRow("Shift+Tab x2 goes back to face 5") << QList<int>{back, back} << "faceButton5" << 0;
    // A key that presses the button the activation focused marks it as well.
    QTest::newRow("Space") << QList<int>{Qt::Key_Space} << "faceButton1" << 1;
    QTest::newRow("Return") << QList<int>{Qt::Key_Return} << "faceButton1" << 1;
    QTest::newRow("keypad Enter") << QList<int>{Qt::Key_Enter} << "faceButton1" << 1;
    QTest::newRow("Select") << QList<int>{Qt::Key_Select} << "faceButton1" << 1;
}

// Which button holds the focus after the keys, and that its mark, and no other, reaches the
// screen. The laughs that Tab, Shift+Tab, Space and Return then play are heard in the system
// keyboard test.
void TestPanel::keyboard()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, focused);
    QFETCH(int, clip);

    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_fixture.laughAnimation()->setAnimate(false);
    // Where Qt puts the focus on activation, unmarked.
    QCOMPARE(QApplication::focusWidget(), m_fixture.faceButton(1));
    QCOMPARE(marksOnScreen(), QString());

    QSignalSpy asked(m_form, &Panel::clipRequested);
    for (const int key : keys) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_form;
        QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QTRY_COMPARE(marksOnScreen(), focused);
    QCOMPARE(asked.size(), clip ? 1 : 0);
    if (clip)
        QCOMPARE(asked.at(0).at(0).toInt(), clip);
}

// A held Return presses the button once, however often the key repeats.
void TestPanel::heldReturnPressesOnce()
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QSignalSpy asked(m_form, &Panel::clipRequested);
    for (const bool repeat : {false, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        QApplication::sendEvent(m_fixture.faceButton(1), &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(m_fixture.faceButton(1), &release);
    QCOMPARE(asked.size(), 1);
}

// A click gives no focus and leaves the panel as it was, pixel for pixel; activating the
// window marks nothing; a Tab marks the button it moves to inside its own rectangle only.
void TestPanel::focusMarkOnlyFromKeyboard()
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_fixture.laughAnimation()->setAnimate(false);
    const QImage before = m_form->grab().toImage();

    PictureButton *face2 = m_fixture.faceButton(2);
    QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, face2->geometry().center());
    QVERIFY(!face2->hasFocus());
    QCOMPARE(m_form->grab().toImage(), before);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(marksOnScreen(), face2->objectName());
    const QRect mark = focusMark(face2);
    const ChangedPixels changed =
        ChangedPixels::between(before, m_form->grab().toImage(), mark.translated(face2->pos()));
    QVERIFY2(changed.outside.isEmpty(), qPrintable(changed.outside));
    // Every other pixel of the mark's outline: a clear line all round.
    QVERIFY2(changed.count >= mark.width() + mark.height() - 4,
             qPrintable(QStringLiteral("%1 pixels changed").arg(changed.count)));
    const QRgb ink = face2->palette().color(QPalette::ButtonText).rgb();
    const QImage button = face2->grab().toImage();
    for (const QPoint corner : {mark.topLeft(), mark.bottomLeft(), QPoint(mark.left() + 2, mark.top())})
        QCOMPARE(button.pixel(corner), ink);
}

// The exit button's hint, "Esci", shows once each time the pointer comes onto the button.
void TestPanel::exitButtonHint()
{
    // The application's wait before a hint shows.
    QCOMPARE(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);

    PictureButton *exit = m_fixture.exitButton();
    QWindow *window = m_form->windowHandle();
    const QPoint on = exit->geometry().center();
    // Between face 5 and the exit button, on no control.
    const QPoint off = exit->geometry().topLeft() - QPoint(0, 5);
    // What the application sends once the pointer has rested on the button.
    const auto rest = [exit] {
        QHelpEvent event(QEvent::ToolTip, exit->rect().center(), exit->mapToGlobal(exit->rect().center()));
        QApplication::sendEvent(exit, &event);
    };
    for (const QString &visit : {QStringLiteral("first"), QStringLiteral("second")}) {
        QTest::mouseMove(window, on);
        rest();
        QVERIFY2(QToolTip::isVisible(), qPrintable(visit + QStringLiteral(" visit: no hint")));
        QCOMPARE(QToolTip::text(), QStringLiteral("Esci"));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());

        // Resting again without leaving shows nothing.
        QTest::mouseMove(window, on + QPoint(1, 1));
        rest();
        QVERIFY2(!QToolTip::isVisible(), qPrintable(visit + QStringLiteral(" visit: the hint showed again")));
        QTest::mouseMove(window, off);
    }
}

void TestPanel::densityScaling()
{
    m_form->scaleToTextHeight(16);
    QCOMPARE(m_form->size(), QSize(170, 119));
    QCOMPARE(m_form->pos(), PanelForm::Place);
    QCOMPARE(m_fixture.exitButton()->geometry(), QRect(135, 47, 29, 27));
    QCOMPARE(m_fixture.creditLabel()->pos(), QPoint(27, 96));
    QCOMPARE(m_fixture.creditLabel()->property("fontPixelSize").toInt(), 14);
    QCOMPARE(m_fixture.laughAnimation()->pos(), QPoint(5, 22));
}

void TestPanel::closeEndsLoopAfterQueuedEvents()
{
    QEventLoop loop;
    bool visibleAfterClose = false;
    QTimer::singleShot(0, this, [&] {
        QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, m_fixture.exitButton()->geometry().center());
        // Closing does not hide the panel: it stays until the program cleans up.
        visibleAfterClose = m_form->isVisible();
    });
    QTimer::singleShot(5000, &loop, [&] { loop.exit(99); });
    QCOMPARE(loop.exec(), 0);
    QVERIFY(visibleAfterClose);
    QVERIFY(m_form->isVisible());
}

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    TestPanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panel.moc"
