#include "shadowlabel.h"
#include "standinpanel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

namespace {

const QColor TextColour(0, 0, 255);
const QString Credit = QStringLiteral("by Brocadelli - 2001");

// The settings the panel applies, in their order.
void applyStoredSettings(ShadowLabel &label)
{
    label.setGeometry(22, 78, 99, 13);
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans")});
    font.setItalic(true);
    label.setFont(font);
    label.setFontPixelSize(11);
    label.setTextColor(TextColour);
    label.setCaption(Credit);
}

// Width of the text as laid out for drawing plus 2, height of the font's line; the text is
// given as shown, accelerator marks already taken out.
QSize boxFor(const ShadowLabel &label, const QString &text)
{
    QFont f = label.font();
    f.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(f);
    return {metrics.size(Qt::TextExpandTabs, text).width() + 2, metrics.height()};
}

} // namespace

class TestShadowLabel : public QObject
{
    Q_OBJECT

private slots:
    void storedSettings();
    void sizedToText_data();
    void sizedToText();
    void remeasuredOnFontChanges();
    void paintsTextWithShadowInsideBox();
    void pointerEventsPassThrough();
};

void TestShadowLabel::storedSettings()
{
    StandInPanel panel(QSize(160, 110));
    ShadowLabel label(&panel);
    applyStoredSettings(label);

    QCOMPARE(label.pos(), QPoint(22, 78));
    QCOMPARE(label.font().pixelSize(), 11);
    QCOMPARE(label.fontPixelSize(), 11);
    QVERIFY(label.font().italic());
    QCOMPARE(label.textColor(), TextColour);
    QCOMPARE(label.shadowColor(), label.palette().color(QPalette::Light));
    QCOMPARE(label.shadowSize(), 1);
    QVERIFY(label.toolTip().isEmpty());
    QCOMPARE(label.size(), boxFor(label, Credit));
}

void TestShadowLabel::sizedToText_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("measured");

    QTest::newRow("credit") << Credit << Credit;
    QTest::newRow("accelerator") << "by &Brocadelli" << "by Brocadelli";
    QTest::newRow("literal ampersand") << "a && b" << "a & b";
    QTest::newRow("empty") << QString() << QString();
}

void TestShadowLabel::sizedToText()
{
    QFETCH(QString, caption);
    QFETCH(QString, measured);

    StandInPanel panel(QSize(160, 110));
    ShadowLabel label(&panel);
    applyStoredSettings(label);
    label.setCaption(caption);

    QCOMPARE(label.geometry(), QRect(QPoint(22, 78), boxFor(label, measured)));
}

void TestShadowLabel::remeasuredOnFontChanges()
{
    StandInPanel panel(QSize(160, 110));
    ShadowLabel label(&panel);
    applyStoredSettings(label);
    const QSize stored = label.size();

    label.setFontPixelSize(22);
    QCOMPARE(label.font().pixelSize(), 22);
    QVERIFY(label.width() > stored.width() * 3 / 2);
    QCOMPARE(label.size(), boxFor(label, Credit));

    QFont upright = label.font();
    upright.setItalic(false);
    upright.setBold(true);
    label.setFont(upright);
    QCOMPARE(label.size(), boxFor(label, Credit));
    QCOMPARE(label.pos(), QPoint(22, 78));
}

// Every blue pixel has blue or highlight up and to the left of it (unless
// that falls outside the box), every highlight pixel has blue down and to
// the right, and nothing else is drawn but the window colour, all inside
// the box.
void TestShadowLabel::paintsTextWithShadowInsideBox()
{
    StandInPanel panel(QSize(160, 110));
    ShadowLabel label(&panel);
    applyStoredSettings(label);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    const QColor highlight = label.shadowColor();
    QVERIFY(highlight != WindowColour && highlight != TextColour && highlight != ParentPaint);
    const QImage shot = panel.grab().toImage();
    const QRect box = label.geometry();

    int blue = 0;
    int shadow = 0;
    int blueInFirstColumn = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor p = shot.pixelColor(x, y);
            if (!box.contains(x, y)) {
                QVERIFY2(p == ParentPaint, qPrintable(QStringLiteral("drawn at %1, %2").arg(x).arg(y)));
                continue;
            }
            if (p == TextColour) {
                ++blue;
                blueInFirstColumn += x == box.left();
                if (box.contains(x - 1, y - 1)) {
                    const QColor upLeft = shot.pixelColor(x - 1, y - 1);
                    QVERIFY(upLeft == TextColour || upLeft == highlight);
                }
            } else if (p == highlight) {
                ++shadow;
                QCOMPARE(shot.pixelColor(x + 1, y + 1), TextColour);
            } else {
                QCOMPARE(p, WindowColour);
            }
        }
    }
    QVERIFY(blue > 100);
    QVERIFY(shadow > 50);
    QCOMPARE(blueInFirstColumn, 0);
}

void TestShadowLabel::pointerEventsPassThrough()
{
    StandInPanel panel(QSize(160, 110));
    ShadowLabel label(&panel);
    applyStoredSettings(label);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    QTest::mouseClick(&label, Qt::LeftButton, {}, {5, 5});
    QTest::mouseClick(&label, Qt::RightButton, {}, {5, 5});
    QTest::mouseDClick(&label, Qt::LeftButton, {}, {5, 5});
    QCOMPARE(panel.mouseEvents(), 5);
}

QTEST_MAIN(TestShadowLabel)
#include "tst_shadowlabel.moc"
