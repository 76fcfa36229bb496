#include "panelfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestAccessibleInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowHoldsTheControlsButTheFrame();
    void controls_data();
    void controls();
    void pressClicksTheButton_data();
    void pressClicksTheButton();
    void pressedLookIsAState();
    void pointFindsTheControlOnTop_data();
    void pointFindsTheControlOnTop();
    // Last: once the application has been told to exit, no further event loop runs.
    void pressingEsciEndsTheLoop();

private:
    QAccessibleInterface *accessible(const QString &control) const;

    PanelFixture m_fixture;
    Panel *m_form = nullptr;
};

void TestAccessibleInterfaces::init()
{
    m_form = m_fixture.show();
    QVERIFY(m_form);
}

void TestAccessibleInterfaces::cleanup()
{
    m_fixture.close();
    m_form = nullptr;
}

QAccessibleInterface *TestAccessibleInterfaces::accessible(const QString &control) const
{
    return QAccessible::queryAccessibleInterface(m_form->findChild<QWidget *>(control));
}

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
    QCOMPARE(window->indexOfChild(accessible(QStringLiteral("frame"))), -1);
    QCOMPARE(window->child(8), nullptr);
}

void TestAccessibleInterfaces::controls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("animation") << "laughAnimation" << QAccessible::Animation << "Tre personaggi che ridono";
    QTest::newRow("credit") << "creditLabel" << QAccessible::StaticText << "by Brocadelli - 2001";
    QTest::newRow("face 1") << "faceButton1" << QAccessible::PushButton << "Risata di pancia";
    QTest::newRow("face 2") << "faceButton2" << QAccessible::PushButton << "Risatina";
    QTest::newRow("face 3") << "faceButton3" << QAccessible::PushButton << "Risata stridula";
    QTest::newRow("face 4") << "faceButton4" << QAccessible::PushButton << "Risata sommessa";
    QTest::newRow("face 5") << "faceButton5" << QAccessible::PushButton << "Risata ansimante";
    QTest::newRow("exit, named by its hint") << "exitButton" << QAccessible::PushButton << "Esci";
}

void TestAccessibleInterfaces::controls()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);

    QAccessibleInterface *iface = accessible(control);
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QVERIFY(!iface->state().focusable);
    if (role != QAccessible::PushButton)
        return;
    QVERIFY(!iface->text(QAccessible::Description).isEmpty());
    QVERIFY(iface->text(QAccessible::Description) != name);
    QVERIFY(iface->actionInterface());
    QCOMPARE(iface->actionInterface()->actionNames(), QStringList(QAccessibleActionInterface::pressAction()));
}

void TestAccessibleInterfaces::pressClicksTheButton_data()
{
    QTest::addColumn<QString>("control");
    for (int n = 1; n <= 5; ++n)
        QTest::addRow("face %d", n) << QStringLiteral("faceButton%1").arg(n);
}

void TestAccessibleInterfaces::pressClicksTheButton()
{
    QFETCH(QString, control);

    auto *button = m_form->findChild<PictureButton *>(control);
    QSignalSpy clicks(button, &PictureButton::clicked);
    accessible(control)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A press is shown before the click comes, as for any push button.
    QTRY_COMPARE(clicks.size(), 1);
    QVERIFY(!button->hasFocus());
    QCOMPARE(QApplication::focusWidget(), nullptr);
}

void TestAccessibleInterfaces::pressedLookIsAState()
{
    QAccessibleInterface *iface = accessible(QStringLiteral("faceButton2"));
    const QPoint inside = m_fixture.faceButton(2)->rect().center();
    QVERIFY(!iface->state().pressed);
    QTest::mousePress(m_fixture.faceButton(2), Qt::LeftButton, {}, inside);
    QVERIFY(iface->state().pressed);
    QTest::mouseRelease(m_fixture.faceButton(2), Qt::LeftButton, {}, inside);
    QVERIFY(!iface->state().pressed);
}

void TestAccessibleInterfaces::pointFindsTheControlOnTop_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("control");

    QTest::newRow("button over picture") << QPoint(10, 20) << "faceButton1";
    QTest::newRow("picture") << QPoint(50, 50) << "laughAnimation";
    QTest::newRow("label over picture") << QPoint(50, 78) << "creditLabel";
    QTest::newRow("exit button") << QPoint(132, 59) << "exitButton";
    QTest::newRow("frame only: the window itself") << QPoint(125, 92) << QString();
}

void TestAccessibleInterfaces::pointFindsTheControlOnTop()
{
    QFETCH(QPoint, point);
    QFETCH(QString, control);

    const QPoint global = m_form->mapToGlobal(point);
    QAccessibleInterface *hit = QAccessible::queryAccessibleInterface(m_form)->childAt(global.x(), global.y());
    QCOMPARE(hit ? hit->object()->objectName() : QString(), control);
}

void TestAccessibleInterfaces::pressingEsciEndsTheLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, this, [this] {
        accessible(QStringLiteral("exitButton"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    QTimer::singleShot(5000, &loop, [&] { loop.exit(99); });
    QCOMPARE(loop.exec(), 0);
}

QTEST_MAIN(TestAccessibleInterfaces)
#include "tst_accessibleinterfaces.moc"
