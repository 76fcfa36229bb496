/*
 * Counts playback streams by reading the event lines of a pactl subscribe process kept running
 * beside the test. Output is taken in only when a method asks for it, by readEvents(), which turns
 * the lines into sets and counters. catchUp() runs a short-lived pactl info and waits until that
 * client's end shows up among the events, as a marker in the stream; start() uses the same marker
 * to learn that the subscription works, and has to come first.
 */
#include "sinkinputwatch.h"

#include "childprocess.h"
#include "pulseserver.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

SinkInputWatch::SinkInputWatch(const PulseServer &server) : m_server(server) {}

SinkInputWatch::~SinkInputWatch()
{
    endProcess(m_subscriber);
}

bool SinkInputWatch::start(int timeoutMs)
{
    QProcessEnvironment environment = m_server.clientEnvironment();
    // The events are read in pactl's own words, untranslated.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    m_subscriber.setProcessEnvironment(environment);
    setDiesWithTest(m_subscriber);
    m_subscriber.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
    if (!m_subscriber.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot run pactl subscribe: %1").arg(m_subscriber.errorString());
        return false;
    }
    // Nothing says when the subscription is in place; a client coming and going after it is
    // reported once it is.
    const QDeadlineTimer deadline(timeoutMs);
    // A try whose client ended before the subscription was in place can never succeed, so each
    // gets 500 ms at most and the next brings a new client. With 120 ms left, the try gets 120.
    // Failed tries leave their text in m_error, which therefore means something only after false
    // is returned.
    while (m_endedClients.isEmpty()) {
        if (!catchUp(int(qMin<qint64>(deadline.remainingTime(), 500))) && deadline.hasExpired())
            return false;
        if (m_subscriber.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("pactl subscribe ended: %1").arg(QString::fromLocal8Bit(m_subscriber.readAllStandardError()));
            return false;
        }
    }
    return true;
}

bool SinkInputWatch::catchUp(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray output;
    // Uses the subscriber's environment, so it asks the same server and answers in the
    // untranslated words matched below. The time it takes counts against the deadline.
    if (!runTool(m_subscriber.processEnvironment(), {QStringLiteral("pactl"), QStringLiteral("info")}, &output, timeoutMs)) {
        m_error = QStringLiteral("pactl info failed: %1").arg(QString::fromLocal8Bit(output));
        return false;
    }
    static const QRegularExpression index(QStringLiteral("^Client Index: (\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = index.match(QString::fromLocal8Bit(output));
    if (!match.hasMatch()) {
        m_error = QStringLiteral("pactl info did not give its client index: %1").arg(QString::fromLocal8Bit(output));
        return false;
    }
    // The server reports changes in the order they happen: once the end of that client is
    // reported, so is every stream made or ended before it.
    const int client = match.captured(1).toInt();
    while (!m_endedClients.contains(client)) {
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("pactl subscribe did not report client %1 ending within %2 ms").arg(client).arg(timeoutMs);
            return false;
        }
        // Short waits, so the deadline is checked again at least about every 100 ms.
        m_subscriber.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
        readEvents();
    }
    return true;
}

int SinkInputWatch::made()
{
    readEvents();
    return m_made;
}

int SinkInputWatch::most()
{
    readEvents();
    return m_most;
}

QSet<int> SinkInputWatch::listed()
{
    readEvents();
    return m_listed;
}

// Takes what has arrived without waiting for more. Of new 7, new 8, remove 7, new 9, it makes
// m_made 3, m_most 2 and m_listed {8, 9}.
void SinkInputWatch::readEvents()
{
    static const QRegularExpression event(QStringLiteral("^Event '(new|remove)' on (sink-input|client) #(\\d+)$"));
    m_subscriber.waitForReadyRead(0);
    m_partialLine += m_subscriber.readAllStandardOutput();
    qsizetype end;
    // Only whole lines are read; the start of a line cut off by the pipe stays in m_partialLine
    // until the rest comes.
    while ((end = m_partialLine.indexOf('\n')) >= 0) {
        const QString line = QString::fromLatin1(m_partialLine.first(end));
        m_partialLine.remove(0, end + 1);
        const QRegularExpressionMatch match = event.match(line);
        // Passes over 'change' events and other kinds of object, such as sinks.
        if (!match.hasMatch())
            continue;
        const bool made = match.captured(1) == QLatin1String("new");
        const int index = match.captured(3).toInt();
        if (match.captured(2) == QLatin1String("client")) {
            if (!made)
                m_endedClients.insert(index);
            continue;
        }
        if (made) {
            m_listed.insert(index);
            ++m_made;
            m_most = qMax(m_most, int(m_listed.size()));
        } else {
            // Does nothing for a stream that was there before the subscription, as its index was
            // never listed.
            m_listed.remove(index);
        }
    }
}
