/*
 * A small blocking D-Bus client on a private libdbus connection, with deadlines on its calls.
 * open() keeps only the unix entries of an address, connects and says Hello through call(), which
 * the bus requires before anything else. call() sends one request and reads until its reply, a
 * lost connection or the deadline. Errors come back as text, in the Reply or, for open(), in
 * m_error.
 */
#include "dbuspeer.h"

#include "deadline.h"

#include <dbus/dbus.h>

namespace {

// Nothing asked here comes back anywhere near this; a peer sending more is cut off.
constexpr long MaxReceived = 1 << 20;

// Looks through one variant, so the reply to a Properties.Get of a boolean gives a bool just as a
// plain boolean would. No argument, or one of another type, gives an empty value, which the caller
// can tell from false or an empty string.
DBusPeer::Value firstArgument(DBusMessage *message)
{
    DBusMessageIter it;
    if (!dbus_message_iter_init(message, &it))
        return {};
    DBusMessageIter inner;
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&it, &inner);
        it = inner;
    }
    switch (dbus_message_iter_get_arg_type(&it)) {
    case DBUS_TYPE_BOOLEAN: {
        dbus_bool_t value = false;
        dbus_message_iter_get_basic(&it, &value);
        return bool(value);
    }
    case DBUS_TYPE_STRING: {
        const char *value = nullptr;
        dbus_message_iter_get_basic(&it, &value);
        return std::string(value ? value : "");
    }
    default:
        return {};
    }
}

} // namespace

DBusPeer::~DBusPeer()
{
    close();
}

void DBusPeer::close()
{
    if (!m_connection)
        return;
    // A private connection has to be closed explicitly before its last reference is dropped; a
    // shared one must not be. Clearing the pointer makes a second close() harmless and lets call()
    // answer "not connected".
    dbus_connection_close(m_connection);
    dbus_connection_unref(m_connection);
    m_connection = nullptr;
}

std::string DBusPeer::unixEntries(const std::string &addresses)
{
    // Entries are separated by ';', which a value can only hold escaped.
    std::string kept;
    std::size_t at = 0;
    while (at < addresses.size()) {
        std::size_t end = addresses.find(';', at);
        if (end == std::string::npos)
            end = addresses.size();
        const std::string entry = addresses.substr(at, end - at);
        at = end + 1;
        // Only a prefix at position 0 counts. "tcp:host=a;unix:path=/b;unix:path=/c" gives
        // "unix:path=/b;unix:path=/c", in the original order for libdbus to try in turn.
        if (entry.rfind("unix:", 0) == 0)
            kept += (kept.empty() ? "" : ";") + entry;
    }
    return kept;
}

bool DBusPeer::open(const std::string &address, Clock::time_point deadline)
{
    // Opening again drops the earlier connection first, even if the new address turns out
    // unusable.
    close();
    m_error.clear();
    const std::string usable = unixEntries(address);
    if (usable.empty()) {
        m_error = "no unix-socket address in \"" + address + '"';
        return false;
    }
    DBusError error;
    dbus_error_init(&error);
    m_connection = dbus_connection_open_private(usable.c_str(), &error);
    if (!m_connection) {
        m_error = error.message ? error.message : "cannot connect";
        dbus_error_free(&error);
        return false;
    }
    // Losing the bus must end this connection only, not the whole process.
    dbus_connection_set_exit_on_disconnect(m_connection, false);
    dbus_connection_set_max_received_size(m_connection, MaxReceived);
    dbus_connection_set_max_message_size(m_connection, MaxReceived);

    const Reply hello = call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello", {}, deadline);
    if (!hello.ok) {
        // The error is stored before close(), so a caller can still read it once the connection is
        // gone.
        m_error = "Hello: " + hello.error;
        close();
        return false;
    }
    return true;
}

DBusPeer::Reply DBusPeer::call(const std::string &destination, const std::string &path, const std::string &interface,
                               const std::string &member, const std::vector<std::string> &arguments,
                               Clock::time_point deadline)
{
    Reply reply;
    if (!m_connection) {
        reply.error = "not connected";
        return reply;
    }
    DBusMessage *message =
        dbus_message_new_method_call(destination.c_str(), path.c_str(), interface.c_str(), member.c_str());
    if (!message) {
        reply.error = "out of memory";
        return reply;
    }
    bool built = true;
    DBusMessageIter it;
    dbus_message_iter_init_append(message, &it);
    for (const std::string &argument : arguments) {
        const char *value = argument.c_str();
        // After one failed append no more are tried, and the incomplete message is not sent.
        built = built && dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &value);
    }
    dbus_uint32_t serial = 0;
    const bool sent = built && dbus_connection_send(m_connection, message, &serial);
    // The connection holds its own reference to a queued message, so ours can go whether or not
    // the send worked.
    dbus_message_unref(message);
    if (!sent) {
        reply.error = "the connection is closed";
        return reply;
    }

    // The answer is the message that names the call's serial; anything else that comes in (the
    // bus's NameAcquired after Hello, say) is passed over. No pending call: libdbus would make a
    // timeout and its error message for each, which the deadline here makes needless.
    for (;;) {
        // Messages already received are looked through before the connection and the deadline are
        // checked, so a reply that arrived just before either ran out still counts.
        while (DBusMessage *incoming = dbus_connection_pop_message(m_connection)) {
            // A message that answers nothing carries reply serial 0, which libdbus never gives to
            // a call.
            if (dbus_message_get_reply_serial(incoming) == serial) {
                if (dbus_message_get_type(incoming) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
                    reply.ok = true;
                    reply.value = firstArgument(incoming);
                } else {
                    // Only error messages carry a name, such as
                    // "org.freedesktop.DBus.Error.ServiceUnknown".
                    const char *name = dbus_message_get_error_name(incoming);
                    reply.error = name ? name : "an answer of the wrong kind";
                }
                dbus_message_unref(incoming);
                return reply;
            }
            dbus_message_unref(incoming);
        }
        if (!dbus_connection_get_is_connected(m_connection)) {
            reply.error = "the connection was closed";
            return reply;
        }
        const int left = Deadline::msLeft(deadline);
        if (left == 0) {
            reply.error = "no answer in time";
            return reply;
        }
        // Sends what is queued and waits for input at most the time left. Its result is not
        // needed: the loop's next round sees a message, a closed connection or the expired
        // deadline.
        dbus_connection_read_write(m_connection, left);
    }
}
