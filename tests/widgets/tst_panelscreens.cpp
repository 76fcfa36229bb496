/*
 * Checks where the panel appears, and at what device pixel ratio, for a range of screen layouts.
 * Each data row gives the screens, the expected panel rectangle and the ratio. The test writes the
 * screens to a JSON file, starts the program named by GLIMO_PANELPROBE on the offscreen platform
 * with that file, and compares the JSON it prints with the row. This process opens no window
 * itself, so it runs without a GUI application.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One entry of the screen file. Rows that leave dpi out get 96, the base density, and so a factor
// of 1.
struct Screen
{
    QString name;
    QRect geometry;
    int dpi = 96;
};

} // namespace

Q_DECLARE_METATYPE(QList<Screen>)

// Where the panel stands with several screens, the offscreen platform taking its screens from
// a file. Each layout needs a process of its own: the probe builds the panel as the program
// does and reports its place.
class TestPanelScreens : public QObject
{
    Q_OBJECT

private slots:
    void placeAndDensityFollowPrimary_data();
    void placeAndDensityFollowPrimary();
};

void TestPanelScreens::placeAndDensityFollowPrimary_data()
{
    QTest::addColumn<QList<Screen>>("screens");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<double>("devicePixelRatio");

    // The primary screen is listed first. This Qt also makes the screen whose name sorts first
    // the primary one, so the names sort in the listed order too.
    const Screen second{QStringLiteral("second"), {0, 0, 1920, 1080}, 96};
    QTest::newRow("primary alone at the origin")
        << QList<Screen>{{QStringLiteral("primary"), {0, 0, 1280, 800}}} << QRect(573, 31, 138, 97) << 1.0;
    QTest::newRow("primary at the origin, a denser screen to its right")
        << QList<Screen>{{QStringLiteral("primary"), {0, 0, 1280, 800}},
                         {QStringLiteral("second"), {1280, 0, 1920, 1080}, 144}}
        << QRect(573, 31, 138, 97) << 1.0;
    // The offset 573, 31 counts from the primary's corner: 1920 + 573 = 2493.
    QTest::newRow("primary right of a second screen")
        << QList<Screen>{{QStringLiteral("primary"), {1920, 0, 1280, 800}}, second} << QRect(2493, 31, 138, 97) << 1.0;
    QTest::newRow("primary below a denser screen")
        << QList<Screen>{{QStringLiteral("primary"), {0, 1080, 1280, 800}},
                         {QStringLiteral("second"), {0, 0, 1920, 1080}, 144}}
        << QRect(573, 1111, 138, 97) << 1.0;
    // 120 / 96 is 1.25, which holds no whole factor above 1, so the ratio stays 1 and the panel
    // itself grows to 170 x 119.
    QTest::newRow("primary at 120 dpi right of a 96 dpi screen")
        << QList<Screen>{{QStringLiteral("primary"), {1920, 0, 1280, 800}, 120}, second}
        << QRect(2493, 31, 170, 119) << 1.0;
    // A whole factor scales the 1x panel, the density left over its text.
    QTest::newRow("primary at 192 dpi")
        << QList<Screen>{{QStringLiteral("primary"), {0, 0, 2560, 1600}, 192}} << QRect(573, 31, 138, 97) << 2.0;
    // The primary's origin is not halved along with the factor 2, so x is again 1920 + 573.
    QTest::newRow("primary at 192 dpi right of a 96 dpi screen")
        << QList<Screen>{{QStringLiteral("primary"), {1920, 0, 2560, 1600}, 192}, second} << QRect(2493, 31, 138, 97)
        << 2.0;
    // 240 / 96 is 2.5: the whole factor 2 goes to the ratio, and the 1.25 left over gives the same
    // 170 x 119 as at 120 dpi.
    QTest::newRow("primary at 240 dpi") << QList<Screen>{{QStringLiteral("primary"), {0, 0, 2560, 1600}, 240}}
                                        << QRect(573, 31, 170, 119) << 2.0;
    QTest::newRow("primary at 288 dpi") << QList<Screen>{{QStringLiteral("primary"), {0, 0, 3840, 2400}, 288}}
                                        << QRect(573, 31, 138, 97) << 3.0;
    // The panel spans columns 573 to 710 and rows 31 to 127, past both edges of the 640 x 100
    // screen.
    QTest::newRow("primary too small: the panel is not moved to fit")
        << QList<Screen>{{QStringLiteral("primary"), {0, 0, 640, 100}}} << QRect(573, 31, 138, 97) << 1.0;
}

void TestPanelScreens::placeAndDensityFollowPrimary()
{
    QFETCH(QList<Screen>, screens);
    QFETCH(QRect, panel);
    QFETCH(double, devicePixelRatio);

    QJsonArray list;
    for (const Screen &screen : screens) {
        list.append(QJsonObject{{QStringLiteral("name"), screen.name},
                                {QStringLiteral("x"), screen.geometry.x()},
                                {QStringLiteral("y"), screen.geometry.y()},
                                {QStringLiteral("width"), screen.geometry.width()},
                                {QStringLiteral("height"), screen.geometry.height()},
                                {QStringLiteral("logicalDpi"), screen.dpi},
                                {QStringLiteral("logicalBaseDpi"), 96},
                                {QStringLiteral("dpr"), 1}});
    }
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("screens.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), list}}).toJson());
    // Closing flushes the buffered text, which has to be on disk before the probe starts.
    file.close();

    QProcess probe;
    // setProcessEnvironment() replaces the whole environment, so the probe is given a copy of this
    // one with the platform added.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + file.fileName());
    probe.setProcessEnvironment(environment);
    probe.start(qEnvironmentVariable("GLIMO_PANELPROBE"), {});
    // With GLIMO_PANELPROBE unset the program name is empty, the start fails and the test ends
    // here.
    QVERIFY2(probe.waitForFinished(20000), qPrintable(probe.errorString()));
    const QByteArray errors = probe.readAllStandardError();
    // The exit code means something only after a normal exit, so both are checked; the probe's
    // stderr becomes the failure message.
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, errors.constData());

    const QJsonObject report = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    // Checked first, since the expected place is worked out from this screen's corner. Output that
    // is not a JSON object yields an empty name and fails here.
    QCOMPARE(report.value(QStringLiteral("primary")).toString(), screens.first().name);
    const QRect shown(report.value(QStringLiteral("x")).toInt(), report.value(QStringLiteral("y")).toInt(),
                      report.value(QStringLiteral("width")).toInt(), report.value(QStringLiteral("height")).toInt());
    QCOMPARE(shown, panel);
    QCOMPARE(report.value(QStringLiteral("devicePixelRatio")).toDouble(), devicePixelRatio);
}

QTEST_GUILESS_MAIN(TestPanelScreens)
#include "tst_panelscreens.moc"
