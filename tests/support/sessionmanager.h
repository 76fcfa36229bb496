#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class QSocketNotifier;
struct _SmsConn;
struct _IceConn;
struct _IceListenObj;

// A minimal X session manager: it registers clients and can ask them to save themselves for
// a shut-down and then to die, recording what they answer.
class SessionManager : public QObject
{
    Q_OBJECT

public:
    explicit SessionManager(QObject *parent = nullptr);
    ~SessionManager() override;

    // Listens for clients, writing the cookies they need to authorityFile (for ICEAUTHORITY).
    bool listen(const QString &authorityFile);
    // The value of SESSION_MANAGER for clients.
    QString address() const { return m_address; }

    bool hasClient() const { return m_client != nullptr; }
    void saveYourselfForShutdown();
    void die();

    // What the client said, in order: "register", "interact-request", "save-done:1", "close"...
    QStringList events;

private:
    friend struct ManagerCallbacks;
    bool writeCookies(const QString &authorityFile);
    void watch(_IceConn *ice);
    void closeConnection(_IceConn *ice);

    _IceListenObj **m_listeners = nullptr;
    int m_listenerCount = 0;
    QString m_address;
    _SmsConn *m_client = nullptr;
    QHash<_IceConn *, QSocketNotifier *> m_connections;
};
