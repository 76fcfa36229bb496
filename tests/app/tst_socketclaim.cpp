#include "socketclaim.h"

#include <QObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <future>

#include <sys/un.h>
#include <unistd.h>

// The layer surface's claim of its display: one holder per name, what a later start is told, and
// a holder that ends while a start waits for its answer.
class TestSocketClaim : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void namesTellUsersProgramsAndDisplaysApart();
    void laterStartIsAnswered();
    void unansweredStartTrustsTheHolder();
    void releasedNameIsTakenAgain();
    void holderEndingWhileAskedLeavesTheNameToTheStart();

private:
    static SocketClaim::Clock::time_point in(int ms)
    {
        return SocketClaim::Clock::now() + std::chrono::milliseconds(ms);
    }
    // A later start's claim on a thread of its own, while this one serves.
    static std::future<SocketClaim::Result> claimBeside(SocketClaim &claim, const std::string &name, int ms)
    {
        return std::async(std::launch::async, [&claim, name, ms] { return claim.claim(name, in(ms)); });
    }
    static bool settle(std::future<SocketClaim::Result> &result, int ms)
    {
        return QTest::qWaitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, ms);
    }

    std::string m_name;
};

void TestSocketClaim::init()
{
    // Of this run alone: the abstract namespace is the machine's.
    m_name = SocketClaim::nameFor(::getuid(), "tst_socketclaim",
                                  std::to_string(QCoreApplication::applicationPid()) + '/'
                                      + std::to_string(QRandomGenerator::global()->generate64()));
}

void TestSocketClaim::namesTellUsersProgramsAndDisplaysApart()
{
    const std::string name = SocketClaim::nameFor(1000, "glimo", "/run/user/1000/wayland-0");
    QCOMPARE(SocketClaim::nameFor(1000, "glimo", "/run/user/1000/wayland-0"), name);
    QVERIFY(SocketClaim::nameFor(1001, "glimo", "/run/user/1000/wayland-0") != name);
    QVERIFY(SocketClaim::nameFor(1000, "risata", "/run/user/1000/wayland-0") != name);
    QVERIFY(SocketClaim::nameFor(1000, "glimo", "/run/user/1000/wayland-1") != name);
    // The program's name and the display are not run together.
    QVERIFY(SocketClaim::nameFor(1000, "glimo/", "run") != SocketClaim::nameFor(1000, "glimo", "/run"));
    const std::string long_ = SocketClaim::nameFor(4000000000u, std::string(255, 'g'), std::string(4096, '/'));
    QVERIFY(long_.size() + 1 <= sizeof(sockaddr_un::sun_path));
}

// The holder answers from the event loop, once it has passed the request on.
void TestSocketClaim::laterStartIsAnswered()
{
    SocketClaim holder;
    QCOMPARE(holder.claim(m_name, in(100)), SocketClaim::Result::Ours);
    QObject panel;
    holder.serve(&panel);
    QSignalSpy requests(&holder, &SocketClaim::forwardRequested);

    SocketClaim later;
    auto result = claimBeside(later, m_name, 2000);
    QVERIFY(settle(result, 3000));
    QCOMPARE(result.get(), SocketClaim::Result::Forwarded);
    QCOMPARE(requests.count(), 1);
}

// A holder that does not answer by the deadline (still starting) runs: the start ends.
void TestSocketClaim::unansweredStartTrustsTheHolder()
{
    SocketClaim holder;
    QCOMPARE(holder.claim(m_name, in(100)), SocketClaim::Result::Ours);
    SocketClaim later;
    const auto start = SocketClaim::Clock::now();
    QCOMPARE(later.claim(m_name, in(50)), SocketClaim::Result::Forwarded);
    QVERIFY(SocketClaim::Clock::now() - start < std::chrono::milliseconds(1000));
}

void TestSocketClaim::releasedNameIsTakenAgain()
{
    SocketClaim holder;
    QCOMPARE(holder.claim(m_name, in(100)), SocketClaim::Result::Ours);
    holder.release();
    SocketClaim later;
    QCOMPARE(later.claim(m_name, in(100)), SocketClaim::Result::Ours);
}

// A start waiting for the answer of a holder that ends meanwhile takes the name for itself.
void TestSocketClaim::holderEndingWhileAskedLeavesTheNameToTheStart()
{
    SocketClaim holder;
    QCOMPARE(holder.claim(m_name, in(100)), SocketClaim::Result::Ours);
    SocketClaim later;
    auto result = claimBeside(later, m_name, 3000);
    QTest::qWait(100);
    QVERIFY(result.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
    holder.release();
    QVERIFY(settle(result, 3000));
    QCOMPARE(result.get(), SocketClaim::Result::Ours);
}

QTEST_GUILESS_MAIN(TestSocketClaim)
#include "tst_socketclaim.moc"
