#include "shadowlabel.h"
#include "panelform.h"
#include "standinpanel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTest>

namespace {

const QColor TextColour = QColor::fromRgb(PanelForm::CreditColour);
const QString Credit = QString::fromLatin1(PanelForm::CreditText);

// The settings the panel's form applies, in their order, then the fit the panel gives it.
void applyStoredSettings(ShadowLabel &label)
{
    label.setGeometry(PanelForm::CreditLabel);
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans")});
    font.setItalic(true);
    label.setFont(font);
    label.setFontPixelSize(PanelForm::CreditPixelSize);
    label.setTextColor(TextColour);
    label.setText(Credit);
    label.adjustSize();
}

QFont hardEdged(const ShadowLabel &label)
{
    QFont f = label.font();
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// What a plain label makes of the same text in the font that draws it, a pixel wider either side.
QSize boxFor(const ShadowLabel &label)
{
    QWidget parent;
    QLabel plain(&parent);
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(hardEdged(label));
    plain.setText(label.text());
    return plain.sizeHint() + QSize(2, 0);
}

// Where a plain label puts the text's pixels: the same text in the same font drawn hard-edged
// in the text colour, from the top-left corner of a box as big as the text.
QImage plainLabelText(const ShadowLabel &label)
{
    QWidget parent;
    QLabel plain(&parent);
    plain.setTextFormat(Qt::PlainText);
    plain.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    plain.setFont(hardEdged(label));
    QPalette palette = plain.palette();
    palette.setColor(QPalette::WindowText, TextColour);
    plain.setPalette(palette);
    plain.setText(label.text());
    plain.resize(plain.sizeHint());
    return plain.grab().toImage();
}

QString at(int x, int y)
{
    return QStringLiteral("at %1, %2").arg(x).arg(y);
}

} // namespace

class TestShadowLabel : public QObject
{
    Q_OBJECT

private slots:
    void drawnAsAPlainLabelDrawsIt_data();
    void drawnAsAPlainLabelDrawsIt();
    void remeasuredOnFontChanges();
    void paintsTextWithShadowInsideBox();
    void textOnePixelInAndUncut();
};

// The text is where a plain label would put it, a pixel in from the shadow's side, in a box as
// big as a plain label's and a pixel wider either side.
void TestShadowLabel::drawnAsAPlainLabelDrawsIt_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("credit") << Credit;
    QTest::newRow("ampersand") << "a & b";
    QTest::newRow("tab") << "by\tBrocadelli";
}

void TestShadowLabel::drawnAsAPlainLabelDrawsIt()
{
    QFETCH(QString, text);

    StandInPanel panel(QSize(160, 110));
    ShadowLabel label(&panel);
    applyStoredSettings(label);
    label.setText(text);
    label.adjustSize();
    QCOMPARE(label.geometry(), QRect(PanelForm::CreditLabel.topLeft(), boxFor(label)));

    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QImage shot = label.grab().toImage();
    const QImage plain = plainLabelText(label);
    int blue = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QPoint inPlain(x - 1, y);
            const bool expected = plain.rect().contains(inPlain) && plain.pixelColor(inPlain) == TextColour;
            blue += expected;
            QVERIFY2((shot.pixelColor(x, y) == TextColour) == expected,
                     qPrintable(shot.pixelColor(x, y).name() + QStringLiteral(" ") + at(x, y)));
        }
    }
    QVERIFY2(blue > 50, qPrintable(QString::number(blue)));
}

// A size set in pixels is the one the box is measured in; a size in points is read in pixels as
// the font's ascent.
void TestShadowLabel::remeasuredOnFontChanges()
{
    StandInPanel panel(QSize(160, 110));
    ShadowLabel label(&panel);
    applyStoredSettings(label);
    const QSize stored = label.size();

    label.setFontPixelSize(22);
    QVERIFY2(label.sizeHint().width() > stored.width() * 3 / 2, qPrintable(QStringLiteral("%1 wide at 11 pixels, %2 at 22")
            .arg(stored.width()).arg(label.sizeHint().width())));

    QFont points = label.font();
    points.setPointSize(20);
    points.setStyleStrategy(QFont::PreferAntialias);
    label.setFont(points);
    QCOMPARE(label.fontPixelSize(), QFontMetrics(points).ascent());
    QCOMPARE(label.sizeHint(), boxFor(label));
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

    // The desktop's button highlight.
    const QColor highlight = label.palette().color(QPalette::Light);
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
                QVERIFY2(p == ParentPaint, qPrintable(QStringLiteral("drawn ") + at(x, y)));
                continue;
            }
            if (p == TextColour) {
                ++blue;
                blueInFirstColumn += x == box.left();
                if (box.contains(x - 1, y - 1)) {
                    const QColor upLeft = shot.pixelColor(x - 1, y - 1);
                    QVERIFY2(upLeft == TextColour || upLeft == highlight,
                             qPrintable(upLeft.name() + QStringLiteral(" up-left of blue ") + at(x, y)));
                }
            } else if (p == highlight) {
                ++shadow;
                QCOMPARE(shot.pixelColor(x + 1, y + 1), TextColour);
            } else {
                QCOMPARE(p, WindowColour);
            }
        }
    }
    QVERIFY2(blue > 100, qPrintable(QString::number(blue)));
    QVERIFY2(shadow > 50, qPrintable(QString::number(shadow)));
    QCOMPARE(blueInFirstColumn, 0);
}

// The label's blue is exactly the text drawn hard-edged from one pixel in, on its top line, on
// an unbounded canvas: none of it cut off at the box's edges.
void TestShadowLabel::textOnePixelInAndUncut()
{
    StandInPanel panel(QSize(160, 110));
    ShadowLabel label(&panel);
    applyStoredSettings(label);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QImage shot = label.grab().toImage();

    constexpr int Room = 20;
    QImage unbounded(label.size() + QSize(2 * Room, 2 * Room), QImage::Format_RGB32);
    unbounded.fill(WindowColour);
    {
        QPainter painter(&unbounded);
        painter.setFont(hardEdged(label));
        painter.setPen(TextColour);
        painter.drawText(QPoint(Room + 1, Room + QFontMetrics(hardEdged(label)).ascent()), Credit);
    }

    int blue = 0;
    for (int y = 0; y < unbounded.height(); ++y) {
        for (int x = 0; x < unbounded.width(); ++x) {
            const QPoint inLabel(x - Room, y - Room);
            const bool expected = unbounded.pixelColor(x, y) == TextColour;
            blue += expected;
            if (!label.rect().contains(inLabel)) {
                QVERIFY2(!expected, qPrintable(QStringLiteral("text outside the box ") + at(inLabel.x(), inLabel.y())));
                continue;
            }
            QVERIFY2((shot.pixelColor(inLabel) == TextColour) == expected,
                     qPrintable(shot.pixelColor(inLabel).name() + QStringLiteral(" ") + at(inLabel.x(), inLabel.y())));
        }
    }
    QVERIFY2(blue > 100, qPrintable(QString::number(blue)));
}

QTEST_MAIN(TestShadowLabel)
#include "tst_shadowlabel.moc"
