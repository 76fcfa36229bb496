/*
 * Plays the manager's side of the X session protocol with libSM and libICE, driven by the Qt event
 * loop. listen() opens the ICE sockets and puts a notifier on each; an accepted connection gets a
 * notifier of its own, which feeds IceProcessMessages(). From inside that call libSM runs the
 * callbacks set by newClient(), which answer the client and record most of what it says in events.
 * m_client is set when a client registers and cleared when it closes, so the two requests at the
 * end need a registered client.
 */
#include "sessionmanager.h"

#include <QFile>
#include <QSocketNotifier>

#include <X11/SM/SMlib.h>
#include <X11/ICE/ICEutil.h>

#include <cstdio>
#include <cstdlib>

namespace {
Bool acceptAnyHost(char *)
{
    return True;
}
} // namespace

// A friend of SessionManager, so the callbacks can reach m_client. It has to stay outside the
// unnamed namespace: the friend declaration in the header names a global struct.
struct ManagerCallbacks
{
    static Status newClient(SmsConn conn, SmPointer data, unsigned long *mask, SmsCallbacks *cb, char **);
};

SessionManager::SessionManager(QObject *parent) : QObject(parent) {}

SessionManager::~SessionManager()
{
    // keys() gives a copy, which the loop needs because closeConnection() takes the entry out of
    // m_connections.
    for (IceConn ice : m_connections.keys())
        closeConnection(ice);
    if (m_listeners)
        IceFreeListenObjs(m_listenerCount, m_listeners);
}

// The cookies are written after the listeners exist, since each entry carries a listener's network
// id, and before address() is set for clients to use. After a failure in writeCookies() the
// listeners stay open until the destructor.
bool SessionManager::listen(const QString &authorityFile)
{
    // A client that goes away is recorded as "gone", not a reason to end the test.
    IceSetIOErrorHandler([](IceConn) {});
    char error[256] = {};
    static char vendor[] = "glimo-test", release[] = "1";
    if (!SmsInitialize(vendor, release, &ManagerCallbacks::newClient, this, nullptr, sizeof error, error)) {
        qWarning("SmsInitialize: %s", error);
        return false;
    }
    if (!IceListenForConnections(&m_listenerCount, &m_listeners, sizeof error, error)) {
        qWarning("IceListenForConnections: %s", error);
        return false;
    }
    if (!writeCookies(authorityFile))
        return false;
    for (int i = 0; i < m_listenerCount; ++i) {
        IceSetHostBasedAuthProc(m_listeners[i], acceptAnyHost);
        auto *notifier = new QSocketNotifier(IceGetListenConnectionNumber(m_listeners[i]), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, i] {
            IceAcceptStatus status;
            // The connection is still pending here: its handshake is done by the
            // IceProcessMessages() calls that watch() arranges.
            if (IceConn ice = IceAcceptConnection(m_listeners[i], &status))
                watch(ice);
        });
    }
    // One string with the network ids of the listeners, separated by commas; the caller has to
    // free it.
    char *ids = IceComposeNetworkIdList(m_listenerCount, m_listeners);
    m_address = QString::fromLatin1(ids);
    std::free(ids);
    return true;
}

// Clients authenticate with MIT-MAGIC-COOKIE-1 for both the ICE and the XSMP protocol.
bool SessionManager::writeCookies(const QString &authorityFile)
{
    FILE *file = std::fopen(QFile::encodeName(authorityFile).constData(), "w");
    if (!file) {
        qWarning("cannot write %s", qPrintable(authorityFile));
        return false;
    }
    static char cookieName[] = "MIT-MAGIC-COOKIE-1";
    static char ice[] = "ICE", xsmp[] = "XSMP";
    for (int i = 0; i < m_listenerCount; ++i) {
        char *networkId = IceGetListenConnectionString(m_listeners[i]);
        // Each listener needs a cookie for each protocol, so two listeners give four entries. The
        // client reads its cookie from the file and the manager checks it against the entry in
        // memory: both must hold the same 16 bytes.
        for (char *protocol : {ice, xsmp}) {
            char *cookie = IceGenerateMagicCookie(16);
            IceAuthFileEntry fileEntry = {protocol, 0, nullptr, networkId, cookieName, 16, cookie};
            IceWriteAuthFileEntry(file, &fileEntry);
            // The library keeps a copy of the entry.
            IceAuthDataEntry entry = {protocol, networkId, cookieName, 16, cookie};
            IceSetPaAuthData(1, &entry);
            std::free(cookie);
        }
        std::free(networkId);
    }
    std::fclose(file);
    return true;
}

// Handles both the handshake and the later messages of one connection. The notifier is kept in
// m_connections so that closeConnection() can silence it before the descriptor is closed.
void SessionManager::watch(IceConn ice)
{
    auto *notifier = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, ice] {
        if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) {
            events << QStringLiteral("gone");
            closeConnection(ice);
        }
    });
    m_connections.insert(ice, notifier);
}

// The session layer goes first, as SmsCleanUp() still uses the ICE connection below it. A
// connection that has not registered, or has already sent its close message, is not m_client's and
// skips that step.
void SessionManager::closeConnection(IceConn ice)
{
    if (m_client && SmsGetIceConnection(m_client) == ice) {
        SmsCleanUp(m_client);
        m_client = nullptr;
    }
    QSocketNotifier *notifier = m_connections.take(ice);
    notifier->setEnabled(false);
    // Not deleted at once, because this may be running inside the notifier's own activated signal.
    notifier->deleteLater();
    // Without negotiation the connection closes at once, instead of waiting for the agreement of a
    // client that may be gone.
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

// Called when a client opens the XSMP protocol, before it registers; data is the SessionManager
// given to SmsInitialize(). Each bit set in the mask needs its callback and manager_data filled
// in. Returning 1 accepts the client.
Status ManagerCallbacks::newClient(SmsConn, SmPointer data, unsigned long *mask, SmsCallbacks *cb, char **)
{
    auto *self = static_cast<SessionManager *>(data);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
            | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
            | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
            | SmsGetPropertiesProcMask;
    // The previous id a client may offer is ignored: it gets a new one, as if it had no saved
    // session. A later client that registers takes the place of m_client.
    cb->register_client.callback = [](SmsConn c, SmPointer d, char *) -> Status {
        auto *m = static_cast<SessionManager *>(d);
        m->m_client = c;
        m->events << QStringLiteral("register");
        // The library keeps a copy of the id.
        char *id = SmsGenerateClientID(c);
        const Status status = SmsRegisterClientReply(c, id);
        std::free(id);
        return status;
    };
    cb->register_client.manager_data = self;
    cb->interact_request.callback = [](SmsConn c, SmPointer d, int) {
        static_cast<SessionManager *>(d)->events << QStringLiteral("interact-request");
        // Granted at once, with no queue, so only one client at a time is catered for.
        SmsInteract(c);
    };
    cb->interact_request.manager_data = self;
    cb->interact_done.callback = [](SmsConn, SmPointer d, Bool cancel) {
        // A shutdown cancelled by the user is recorded as "interact-done:1", one let go on as
        // "interact-done:0".
        static_cast<SessionManager *>(d)->events << QStringLiteral("interact-done:%1").arg(cancel);
    };
    cb->interact_done.manager_data = self;
    cb->save_yourself_request.callback = [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {};
    cb->save_yourself_request.manager_data = self;
    cb->save_yourself_phase2_request.callback = [](SmsConn c, SmPointer) { SmsSaveYourselfPhase2(c); };
    cb->save_yourself_phase2_request.manager_data = self;
    cb->save_yourself_done.callback = [](SmsConn, SmPointer d, Bool success) {
        static_cast<SessionManager *>(d)->events << QStringLiteral("save-done:%1").arg(success);
    };
    cb->save_yourself_done.manager_data = self;
    cb->close_connection.callback = [](SmsConn c, SmPointer d, int count, char **reasons) {
        static_cast<SessionManager *>(d)->events << QStringLiteral("close");
        SmFreeReasons(count, reasons);
        SmsCleanUp(c);
        // Cleared so that closeConnection() does not clean up the same SmsConn again. The ICE
        // connection is still watched.
        static_cast<SessionManager *>(d)->m_client = nullptr;
    };
    cb->close_connection.manager_data = self;
    // The callback owns the properties and their array. Nothing is stored, which is why
    // get_properties answers with none.
    cb->set_properties.callback = [](SmsConn, SmPointer, int count, SmProp **props) {
        for (int i = 0; i < count; ++i)
            SmFreeProperty(props[i]);
        std::free(props);
    };
    cb->set_properties.manager_data = self;
    cb->delete_properties.callback = [](SmsConn, SmPointer, int count, char **names) {
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
        std::free(names);
    };
    cb->delete_properties.manager_data = self;
    cb->get_properties.callback = [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); };
    cb->get_properties.manager_data = self;
    return 1;
}

// Needs hasClient(). True announces a shutdown, SmInteractStyleAny lets the client ask questions,
// and the last False means it need not hurry. The answers arrive in events as the event loop runs.
void SessionManager::saveYourselfForShutdown()
{
    SmsSaveYourself(m_client, SmSaveBoth, True, SmInteractStyleAny, False);
    IceFlush(SmsGetIceConnection(m_client));
}

void SessionManager::die()
{
    SmsDie(m_client);
    // Pushes out what ICE may still hold in its output buffer, so the client hears of it without
    // waiting for later traffic.
    IceFlush(SmsGetIceConnection(m_client));
}
