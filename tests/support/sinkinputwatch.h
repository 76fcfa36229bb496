#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSet>
#include <QString>

class PulseServer;

// Follows a PulseServer's playback streams (sink inputs) as the server reports them made and
// ended (pactl subscribe), so that none is missed however briefly it lives: a sink thawed after a
// freeze catches up at once and may play a whole clip between two polls of the stream list.
//
//   SinkInputWatch watch(server);
//   QVERIFY2(watch.start(), qPrintable(watch.errorString()));
//   ... streams come and go ...
//   QTRY_VERIFY(watch.catchUp() && watch.listed().isEmpty());
//   QCOMPARE(watch.most(), 1);
//
// Only streams made after start() are counted. The figures hold the events received so far each
// time one is asked for; catchUp() waits for all the server has sent.
class SinkInputWatch
{
public:
    explicit SinkInputWatch(const PulseServer &server);
    ~SinkInputWatch();

    SinkInputWatch(const SinkInputWatch &) = delete;
    SinkInputWatch &operator=(const SinkInputWatch &) = delete;

    // Returns once the subscription is in place (a client of its own has been reported ending), at
    // most timeoutMs later; on failure errorString() says why.
    bool start(int timeoutMs = 5000);
    QString errorString() const { return m_error; }
    // Returns once every change the server made before this call has been read, at most
    // timeoutMs later.
    bool catchUp(int timeoutMs = 5000);

    int made();
    // The most streams the server held at once.
    int most();
    QSet<int> listed();

private:
    void readEvents();

    const PulseServer &m_server;
    QProcess m_subscriber;
    QByteArray m_partialLine;
    QSet<int> m_listed;
    QSet<int> m_endedClients;
    int m_made = 0;
    int m_most = 0;
    QString m_error;
};
