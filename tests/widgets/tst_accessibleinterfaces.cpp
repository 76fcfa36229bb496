/*
 * Checks what Qt's accessibility layer reports about the panel: its children and their order, the
 * role, name and description of the controls in several languages, which control lies at a point,
 * and what a press action does. The fixture shows the panel before a test and closes it
 * afterwards; m_form points to it in between. Tests that need one control look it up by object
 * name and then use its accessible interface. The press tests need a running event loop, because
 * the click follows the press action later.
 */
#include "panelfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QLocale>
#include <QTranslator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestAccessibleInterfaces : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and each of its data rows, so a
    // language or title set in one row must not be relied on in the next.
    void init();
    void cleanup();

    void windowHoldsTheControlsButTheFrame();
    void controls_data();
    void controls();
    void pressAsksForTheFacesLaugh();
    void pointFindsTheControlOnTop_data();
    void pointFindsTheControlOnTop();
    // Last: once the application has been told to exit, no further event loop runs.
    void pressingEsciEndsTheLoop();

private:
    QAccessibleInterface *accessible(const QString &control) const;
    // Speaks the language of the given locale, as the program does; English where there is no
    // translation.
    void useLanguageOf(const QString &locale);

    // A member because a translator has to stay alive while it is installed; useLanguageOf()
    // reuses this one for each language.
    QTranslator m_translator;
    PanelFixture m_fixture;
    // Set by init() and null again after cleanup(), so accessible() may be called only between the
    // two.
    Panel *m_form = nullptr;
};

void TestAccessibleInterfaces::init()
{
    m_form = m_fixture.show();
    QVERIFY(m_form);
}

void TestAccessibleInterfaces::useLanguageOf(const QString &locale)
{
    // Taken out before loading, so that when load() finds nothing, as for "eo", no translator is
    // installed and the source texts are used.
    QCoreApplication::removeTranslator(&m_translator);
    // The file name is built from glimo, an underscore and the locale's language, for example
    // glimo_it.qm for it_IT.
    if (m_translator.load(QLocale(locale), QStringLiteral("glimo"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&m_translator);
    // The panel hears of the change through a posted event.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

void TestAccessibleInterfaces::cleanup()
{
    // The translator outlives the test, so without this an Italian row would leave its language to
    // the next one.
    useLanguageOf(QStringLiteral("C"));
    m_fixture.close();
    m_form = nullptr;
}

QAccessibleInterface *TestAccessibleInterfaces::accessible(const QString &control) const
{
    // An unknown name makes findChild() return null, which gives a null interface. The interface
    // belongs to Qt's accessibility cache, so callers must not delete it.
    return QAccessible::queryAccessibleInterface(m_form->findChild<QWidget *>(control));
}

// Walks the children by index and checks that child(), indexOfChild() and parent() agree.
// Comparing the whole list of names fixes both order and number, so a frame exposed as a child of
// its own would fail here.
void TestAccessibleInterfaces::windowHoldsTheControlsButTheFrame()
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_form);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    // The program gives the window its title (Application::setMainWindow).
    m_form->setWindowTitle(QStringLiteral("Glimo"));
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Glimo"));

    QStringList children;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface *child = window->child(i);
        QVERIFY(child);
        children.append(child->object()->objectName());
        QCOMPARE(window->indexOfChild(child), i);
        QCOMPARE(child->parent(), window);
    }
    QCOMPARE(children, QStringList({"laughAnimation", "creditLabel", "faceButton1", "faceButton2", "faceButton3",
                                    "faceButton4", "faceButton5", "exitButton"}));
    // Eight children have the indices 0 to 7, so 8 is the first one out of range and must give
    // null.
    QCOMPARE(window->child(8), nullptr);
}

void TestAccessibleInterfaces::controls_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // Each row holds object name, accessible name and description. The empty descriptions are not
    // compared, since controls() returns before that check for anything but a button.
    const QList<std::array<QString, 5>> it = {
        {"laughAnimation", "Tre personaggi che ridono", ""},
        {"creditLabel", "by Brocadelli - 2001", ""},
        {"faceButton1", "Risata di pancia", "Faccina verde lime che ride"},
        {"faceButton2", "Risatina", "Faccina rosa che ride"},
        {"faceButton3", "Risata stridula", "Faccina arancione che ride"},
        {"faceButton4", "Risata sommessa", "Faccina azzurra che ride"},
        {"faceButton5", "Risata ansimante", "Faccina verde chiaro che ride"},
        {"exitButton", "Esci", "Chiude il pannello"},
    };
    const QList<std::array<QString, 5>> en = {
        {"laughAnimation", "Three characters laughing", ""},
        {"creditLabel", "by Brocadelli - 2001", ""},
        {"faceButton1", "Belly laugh", "Laughing lime-green face"},
        {"faceButton2", "Giggle", "Laughing pink face"},
        {"faceButton3", "Cackle", "Laughing orange face"},
        {"faceButton4", "Chuckle", "Laughing light-blue face"},
        {"faceButton5", "Wheezing laugh", "Laughing light-green face"},
        {"exitButton", "Exit", "Closes the panel"},
    };
    const auto roleOf = [](const QString &control) {
        return control == QLatin1String("laughAnimation") ? QAccessible::Animation
               : control == QLatin1String("creditLabel")  ? QAccessible::StaticText
                                                           : QAccessible::PushButton;
    };
    // A language without a translation (Esperanto here) is spoken in English.
    for (const auto &[locale, table] : {std::pair{QStringLiteral("it_IT"), it}, std::pair{QStringLiteral("en_GB"), en},
                                        std::pair{QStringLiteral("eo"), en}}) {
        // Three locales with eight controls give 24 rows, tagged like "it_IT, faceButton1".
        for (const auto &row : table) {
            QTest::addRow("%s, %s", qPrintable(locale), qPrintable(row[0]))
                << locale << row[0] << roleOf(row[0]) << row[1] << row[2];
        }
    }
}

void TestAccessibleInterfaces::controls()
{
    QFETCH(QString, locale);
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, description);

    // The language changes while the panel is already showing, so the row also checks that the
    // texts follow a change.
    useLanguageOf(locale);
    QAccessibleInterface *iface = accessible(control);
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // Only the buttons take the keyboard focus.
    QCOMPARE(bool(iface->state().focusable), role == QAccessible::PushButton);
    if (role != QAccessible::PushButton)
        return;
    QCOMPARE(iface->text(QAccessible::Description), description);
    QVERIFY(iface->actionInterface());
    // value(0) gives an empty string for an empty list, so a button without actions fails the
    // comparison instead of reading out of range.
    QCOMPARE(iface->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
}

// A screen reader's press is a click: the face asks for its laugh, and the focus stays where it
// was.
void TestAccessibleInterfaces::pressAsksForTheFacesLaugh()
{
    // The spy has to be connected before the press. The signal's first argument is the face's
    // number, so faceButton3 must give 3.
    QSignalSpy asked(m_form, &Panel::clipRequested);
    QWidget *focused = QApplication::focusWidget();
    accessible(QStringLiteral("faceButton3"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A press is shown before the click comes, as for any push button.
    QTRY_COMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toInt(), 3);
    QCOMPARE(QApplication::focusWidget(), focused);
}

// Points are in the panel's own coordinates, and an empty name means that no child is expected
// there. The points (132, 59) and (133, 59) pin down the exit button's right edge to the pixel.
void TestAccessibleInterfaces::pointFindsTheControlOnTop_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("control");

    QTest::newRow("button over picture") << QPoint(10, 20) << "faceButton1";
    QTest::newRow("bottom row of button 4, over the picture's last column") << QPoint(103, 27) << "faceButton4";
    QTest::newRow("picture") << QPoint(50, 50) << "laughAnimation";
    QTest::newRow("label over picture") << QPoint(50, 78) << "creditLabel";
    QTest::newRow("exit button's last pixel") << QPoint(132, 59) << "exitButton";
    QTest::newRow("just right of the exit button") << QPoint(133, 59) << QString();
    QTest::newRow("frame only: the window itself") << QPoint(125, 92) << QString();
    QTest::newRow("frame right of the label") << QPoint(135, 80) << QString();
}

void TestAccessibleInterfaces::pointFindsTheControlOnTop()
{
    QFETCH(QPoint, point);
    QFETCH(QString, control);

    // childAt() takes screen coordinates, so the panel's position has to be added first.
    const QPoint global = m_form->mapToGlobal(point);
    QAccessibleInterface *hit = QAccessible::queryAccessibleInterface(m_form)->childAt(global.x(), global.y());
    // A null hit becomes an empty string and so matches the rows without a control.
    QCOMPARE(hit ? hit->object()->objectName() : QString(), control);
}

void TestAccessibleInterfaces::pressingEsciEndsTheLoop()
{
    QEventLoop loop;
    // Queued so that the press happens once loop.exec() is running, which is the loop it has to
    // end.
    QTimer::singleShot(0, this, [this] {
        accessible(QStringLiteral("exitButton"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    // If the press does not end the loop, this does so after 5 seconds with code 99, and the
    // comparison with 0 fails instead of the test hanging.
    QTimer::singleShot(5000, &loop, [&] { loop.exit(99); });
    QCOMPARE(loop.exec(), 0);
}

QTEST_MAIN(TestAccessibleInterfaces)
#include "tst_accessibleinterfaces.moc"
