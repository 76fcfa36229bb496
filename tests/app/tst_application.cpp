/*
 * Checks the rules for titles and messages against tables of cases, and what becomes of an
 * exception that leaves an event handler: a runtime_error must bring up a message box, a
 * SilentAbort must not. The exceptions are thrown by a small object on receiving a posted user
 * event, so they pass through the event delivery of the Application that main creates.
 */
#include "application.h"
#include "apptext.h"
#include "silentabort.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void titleRule_data();
    void titleRule();
    void messageRule_data();
    void messageRule();
    void handlerErrorShowsBox();
    void silentAbortShowsNothing();
    void startupErrorText();
};

// The directory goes first, then everything from the first dot of the file name; the first letter
// keeps its case and the rest is lowered. So "gLiMo.bin" gives "glimo" and "PANEL.EXE" gives
// "Panel".
void TestApplication::titleRule_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("upper case with extension") << "PANEL.EXE" << "Panel";
    QTest::newRow("several dots") << "my.panel.exe" << "my";
    QTest::newRow("plain") << "glimo" << "glimo";
    QTest::newRow("directory ignored") << "/opt/some.dir/GLIMO" << "Glimo";
    QTest::newRow("mixed case") << "gLiMo.bin" << "glimo";
    QTest::newRow("one letter") << "X.exe" << "X";
}

void TestApplication::titleRule()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QCOMPARE(AppText::titleFor(file), title);
}

// A full stop is expected where the last character's code is above that of the full stop, 0x2E: a
// slash (0x2F) gets one, while "!" (0x21) and ")" (0x29) do not.
void TestApplication::messageRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("letter") << "Cannot play" << "Cannot play.";
    QTest::newRow("digit") << "Error 5" << "Error 5.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("exclamation") << "Stop!" << "Stop!";
    QTest::newRow("parenthesis") << "(x)" << "(x)";
    QTest::newRow("slash is above full stop") << "a/b/" << "a/b/.";
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("perché") << QString::fromUtf8("perché.");
}

void TestApplication::messageRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(AppText::messageText(message), shown);
}

namespace {

class Thrower : public QObject
{
public:
    explicit Thrower(std::function<void()> raise) : m_raise(std::move(raise)) {}
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            m_raise();
        return QObject::event(event);
    }

private:
    std::function<void()> m_raise;
};

} // namespace

void TestApplication::handlerErrorShowsBox()
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const auto answerBox = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);
        box->accept();
    };
    Thrower thrower([&] {
        // Queued before the throw because the box runs an event loop of its own: the timer fires
        // inside it, notes what the box shows and accepts it. Without this the box would wait for
        // a user.
        QTimer::singleShot(0, this, answerBox);
        throw std::runtime_error("Clip 7 not found");
    });
    // The queue takes ownership of the event, so it must come from the heap.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(title, QApplication::applicationDisplayName());
    // The text and icon checks also fail if no box came up, as both variables start out blank.
    QCOMPARE(text, QStringLiteral("Clip 7 not found."));
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestApplication::silentAbortShowsNothing()
{
    bool raised = false;
    Thrower thrower([&] { raised = true; throw SilentAbort(); });
    bool boxSeen = false;
    QTimer::singleShot(0, this, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            boxSeen = true;
            // Closing an unexpected box lets the test fail instead of hanging.
            w->close();
        }
    });
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // A second pass, in case the timer did not fire in the first.
    QCoreApplication::processEvents();
    // Without proof that the handler threw, the absence of a box would mean nothing.
    QVERIFY(raised);
    QVERIFY(!boxSeen);
}

void TestApplication::startupErrorText()
{
    const QString text = AppText::startupErrorText("EOutOfResources", "Cannot create window");
    // The address varies from run to run, so only its form of eight upper-case hex digits is
    // checked.
    static const QRegularExpression pattern(
        "^Exception EOutOfResources in module tst_application at [0-9A-F]{8}\\.\nCannot create window\\.$");
    QVERIFY2(pattern.match(text).hasMatch(), qPrintable(text));
    QVERIFY(AppText::startupErrorText("E", "ends.").endsWith("\nends."));
}

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
