/*
 * Runs a minimal D-Bus server on one thread, built on libdbus's watch callbacks and poll().
 * libdbus reports the descriptors it wants watched; the serving loop polls them together with an
 * eventfd, hands the events back, then pops the queued calls and answers each in place, without
 * routing between clients. Other threads only set the launcher address or the stop flag under the
 * mutex and write to the eventfd. Connections, names and watches belong to the serving thread
 * while it runs, so stop() joins it before releasing them.
 */
#include "standinbus.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr const char *Launcher = "org.a11y.Bus";
constexpr const char *LauncherPath = "/org/a11y/bus";
constexpr const char *Status = "org.a11y.Status";
// 1 << 20 is 1048576 bytes, the limit both for one message and for the received messages a
// connection may hold.
constexpr long MaxReceived = 1 << 20;

bool is(const char *value, const char *expected)
{
    // libdbus returns null for a header field the message does not carry, so null simply matches
    // nothing.
    return value && std::strcmp(value, expected) == 0;
}

// The first string argument of a call; empty if it has none.
std::string firstString(DBusMessage *message)
{
    DBusMessageIter it;
    if (!dbus_message_iter_init(message, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
        return {};
    // The iterator yields a pointer into the message; returning std::string copies the text before
    // the message is released.
    const char *value = nullptr;
    dbus_message_iter_get_basic(&it, &value);
    return value ? value : "";
}

// The second string argument of a call; empty if it has none.
std::string secondString(DBusMessage *message)
{
    DBusMessageIter it;
    if (!dbus_message_iter_init(message, &it) || !dbus_message_iter_next(&it)
        || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
        return {};
    const char *value = nullptr;
    dbus_message_iter_get_basic(&it, &value);
    return value ? value : "";
}

// Stops at the first step that fails, which in libdbus means memory ran out.
bool appendVariantTrue(DBusMessageIter *it)
{
    DBusMessageIter variant;
    const dbus_bool_t on = true;
    return dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant)
           && dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on)
           && dbus_message_iter_close_container(it, &variant);
}

} // namespace

StandInBus::~StandInBus()
{
    stop();
}

bool StandInBus::start()
{
    // Abstract, so that nothing is left on disk whatever becomes of the program; named after the
    // process, and the moment within it, so that no other bus can hold the name.
    const auto moment = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string listen =
        "unix:abstract=glimo-" + std::to_string(::getpid()) + '-' + std::to_string(static_cast<long long>(moment));
    DBusError error;
    dbus_error_init(&error);
    m_server = dbus_server_listen(listen.c_str(), &error);
    dbus_error_free(&error);
    if (!m_server)
        return false;
    // EXTERNAL identifies the client by the credentials of its socket; no other mechanism is
    // accepted.
    const char *mechanisms[] = {"EXTERNAL", nullptr};
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    char *address = dbus_server_get_address(m_server);
    if (address)
        m_address = address;
    // libdbus returned an allocated copy, which must go back through dbus_free.
    dbus_free(address);
    // Setting the watch functions calls addWatch at once for the listening socket, so m_watches is
    // filled before the thread exists. stop() copes with a half-built bus, as it checks each
    // resource before releasing it.
    if (m_wake < 0 || m_address.empty() || !dbus_server_set_auth_mechanisms(m_server, mechanisms)
        || !dbus_server_set_watch_functions(m_server, addWatch, removeWatch, toggleWatch, this, nullptr)) {
        stop();
        return false;
    }
    dbus_server_set_new_connection_function(m_server, newConnection, this, nullptr);
    try {
        // Started last: what was set up above is visible to the new thread without a lock.
        m_thread = std::thread(&StandInBus::serve, this);
    } catch (const std::system_error &) {
        stop();
        return false;
    }
    return true;
}

void StandInBus::announceLauncher(const std::string &accessibilityAddress)
{
    {
        const std::lock_guard lock(m_mutex);
        // Stored before the wake-up, so the woken thread finds it. An empty address would not
        // count as an announcement.
        m_launcherAddress = accessibilityAddress;
    }
    wake();
}

void StandInBus::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // The flag is set first; otherwise the thread could wake, see nothing to do and go back to an
    // endless poll.
    wake();
    if (m_thread.joinable())
        m_thread.join();
    // The serving thread has ended, or never ran.
    for (DBusConnection *connection : m_connections) {
        // The application must close a connection that came from a server before dropping its last
        // reference. Closing also calls removeWatch, so this object must still be whole here.
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
    m_connections.clear();
    m_uniqueNames.clear();
    if (m_server) {
        dbus_server_disconnect(m_server);
        dbus_server_unref(m_server);
        m_server = nullptr;
    }
    if (m_wake >= 0) {
        ::close(m_wake);
        // Back to -1, so that a second stop() neither writes to nor closes a descriptor that may
        // by then belong to something else.
        m_wake = -1;
    }
}

void StandInBus::wake()
{
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        // An eventfd adds up its writes, so several wake-ups before the next read become one. The
        // result can be ignored: a counter too full to add to is readable already.
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
}

unsigned int StandInBus::addWatch(DBusWatch *watch, void *self)
{
    static_cast<StandInBus *>(self)->m_watches.push_back(watch);
    // False would tell libdbus that memory ran out.
    return true;
}

void StandInBus::removeWatch(DBusWatch *watch, void *self)
{
    auto &watches = static_cast<StandInBus *>(self)->m_watches;
    watches.erase(std::remove(watches.begin(), watches.end(), watch), watches.end());
}

void StandInBus::toggleWatch(DBusWatch *, void *)
{
    // Whether a watch is enabled is asked before each poll.
}

// Called by libdbus on the serving thread, from within dbus_watch_handle for the listening socket.
void StandInBus::newConnection(DBusServer *, DBusConnection *connection, void *self)
{
    auto *bus = static_cast<StandInBus *>(self);
    dbus_connection_set_max_received_size(connection, MaxReceived);
    dbus_connection_set_max_message_size(connection, MaxReceived);
    if (!dbus_connection_set_watch_functions(connection, addWatch, removeWatch, toggleWatch, bus, nullptr))
        return; // libdbus closes a connection no one keeps
    // libdbus drops its own reference after this callback; the one taken here keeps the connection
    // open until serve() or stop() releases it.
    bus->m_connections.push_back(dbus_connection_ref(connection));
    // Pushed together with the connection, since the two vectors are matched by index.
    bus->m_uniqueNames.emplace_back();
}

// Each round checks for a stop, makes a pending announcement, waits for events, lets libdbus do
// the reading and writing, then answers the calls and drops closed connections.
void StandInBus::serve()
{
    for (;;) {
        bool announced = false;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            announced = !m_launcherAddress.empty();
        }
        // Happens once. Connections that have not said Hello get no signal; they learn of the
        // launcher by asking, as answer() goes by the same flag.
        if (announced && !m_launcherShown) {
            m_launcherShown = true;
            for (std::size_t i = 0; i < m_connections.size(); ++i) {
                if (!m_uniqueNames[i].empty())
                    announceTo(m_connections[i]);
            }
        }

        // Both vectors share indices: slot 0 is the eventfd, which has no watch, hence the null
        // pointer.
        std::vector<pollfd> fds{{m_wake, POLLIN, 0}};
        std::vector<DBusWatch *> polled{nullptr};
        for (DBusWatch *watch : m_watches) {
            // libdbus enables a write watch only while output is pending; polling it regardless
            // would make poll() return at once, round after round.
            if (!dbus_watch_get_enabled(watch))
                continue;
            const unsigned int flags = dbus_watch_get_flags(watch);
            const short events = short((flags & DBUS_WATCH_READABLE ? POLLIN : 0)
                                       | (flags & DBUS_WATCH_WRITABLE ? POLLOUT : 0));
            fds.push_back({dbus_watch_get_unix_fd(watch), events, 0});
            polled.push_back(watch);
        }
        // No timeout: when no client is active, only the eventfd ends the wait. After EINTR no
        // revents are set, so the round goes on without handling a watch.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents) {
            std::uint64_t count = 0;
            // Resets the counter to 0; left unread, it would keep the eventfd readable and the
            // loop spinning.
            [[maybe_unused]] const ssize_t read = ::read(m_wake, &count, sizeof count);
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            // Handling one watch may remove another (its connection closed).
            if (!fds[i].revents || std::find(m_watches.begin(), m_watches.end(), polled[i]) == m_watches.end())
                continue;
            const short got = fds[i].revents;
            dbus_watch_handle(polled[i], (got & POLLIN ? DBUS_WATCH_READABLE : 0)
                                             | (got & POLLOUT ? DBUS_WATCH_WRITABLE : 0)
                                             | (got & POLLERR ? DBUS_WATCH_ERROR : 0)
                                             | (got & POLLHUP ? DBUS_WATCH_HANGUP : 0));
        }
        // Messages are drained before the connection is checked, so calls that arrived just ahead
        // of a hang-up are still taken off the queue. Anything but a method call is discarded.
        for (std::size_t i = 0; i < m_connections.size();) {
            DBusConnection *connection = m_connections[i];
            while (DBusMessage *message = dbus_connection_pop_message(connection)) {
                if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL)
                    answer(connection, message);
                dbus_message_unref(message);
            }
            if (dbus_connection_get_is_connected(connection)) {
                ++i;
                continue;
            }
            // Already disconnected, so unlike in stop() no close is needed. The index stays put,
            // because erasing moves the next connection into this place.
            dbus_connection_unref(connection);
            m_connections.erase(m_connections.begin() + std::ptrdiff_t(i));
            m_uniqueNames.erase(m_uniqueNames.begin() + std::ptrdiff_t(i));
        }
    }
}

// Sent to a client whatever it has subscribed to, as AddMatch is acknowledged but not recorded.
// The arguments are the name, its previous owner and its new owner.
void StandInBus::announceTo(DBusConnection *connection)
{
    DBusMessage *signal = dbus_message_new_signal(DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameOwnerChanged");
    if (!signal)
        return;
    const char *name = Launcher;
    const char *before = "";
    const char *after = LauncherOwner;
    if (dbus_message_set_sender(signal, DBUS_SERVICE_DBUS)
        && dbus_message_append_args(signal, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before, DBUS_TYPE_STRING,
                                    &after, DBUS_TYPE_INVALID))
        dbus_connection_send(connection, signal, nullptr);
    // Sending takes a reference of its own, so this one is dropped whether or not the signal went
    // out.
    dbus_message_unref(signal);
}

// Picks a reply by destination, interface and member. A branch either sets `reply` or leaves it
// null, and then `error` is sent instead, so a call that matches nothing gets UnknownMethod.
void StandInBus::answer(DBusConnection *connection, DBusMessage *call)
{
    // Always found, since serve() passes only connections it has just taken from the list.
    const std::size_t index =
        std::size_t(std::find(m_connections.begin(), m_connections.end(), connection) - m_connections.begin());
    std::string &uniqueName = m_uniqueNames[index];
    const char *destination = dbus_message_get_destination(call);
    const char *interface = dbus_message_get_interface(call);
    const char *member = dbus_message_get_member(call);
    std::string launcherAddress;
    {
        const std::lock_guard lock(m_mutex);
        // Copied, so the mutex is not held while the reply is built and sent.
        launcherAddress = m_launcherAddress;
    }
    // Only what this thread has announced counts, so that a caller never hears of the launcher
    // before the signal saying it came.
    const bool launcher = m_launcherShown;

    DBusMessage *reply = nullptr;
    const char *error = DBUS_ERROR_UNKNOWN_METHOD;
    const char *sender = DBUS_SERVICE_DBUS;
    if (!destination || is(destination, DBUS_SERVICE_DBUS)) {
        // D-Bus lets a caller omit the interface, so a missing one is accepted and the member
        // alone decides.
        if (!is(interface, DBUS_INTERFACE_DBUS) && interface) {
            // org.freedesktop.DBus.Peer and the like: not served here
        } else if (is(member, "Hello") && uniqueName.empty()) {
            // Counting starts at 1, so the first client becomes ":1.1" and ":1.0" stays free for
            // the launcher. A second Hello on the same connection does not get here and is
            // answered with an error.
            uniqueName = ":1." + std::to_string(m_nextName++);
            const char *name = uniqueName.c_str();
            reply = dbus_message_new_method_return(call);
            if (reply)
                dbus_message_append_args(reply, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        } else if (is(member, "AddMatch") || is(member, "RemoveMatch")) {
            // An empty return is enough for the caller to go on.
            reply = dbus_message_new_method_return(call);
        } else if (is(member, "NameHasOwner") || is(member, "GetNameOwner")) {
            // A client can see the bus, itself and, once shown, the launcher; another client's
            // name counts as unowned. GetNameOwner for "org.a11y.Bus" thus fails with
            // NameHasNoOwner before the announcement and returns ":1.0" after it.
            const std::string name = firstString(call);
            std::string owner;
            if (name == DBUS_SERVICE_DBUS)
                owner = DBUS_SERVICE_DBUS;
            else if (!name.empty() && name == uniqueName)
                owner = uniqueName;
            else if (launcher && (name == Launcher || name == LauncherOwner))
                owner = LauncherOwner;
            if (is(member, "NameHasOwner")) {
                // libdbus reads a boolean through a pointer to dbus_bool_t, which is wider than a
                // C++ bool.
                const dbus_bool_t has = !owner.empty();
                reply = dbus_message_new_method_return(call);
                if (reply)
                    dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &has, DBUS_TYPE_INVALID);
            } else if (!owner.empty()) {
                const char *value = owner.c_str();
                reply = dbus_message_new_method_return(call);
                if (reply)
                    dbus_message_append_args(reply, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
            } else {
                error = DBUS_ERROR_NAME_HAS_NO_OWNER;
            }
        } else if (is(member, "ListNames")) {
            std::vector<const char *> names{DBUS_SERVICE_DBUS};
            if (!uniqueName.empty())
                names.push_back(uniqueName.c_str());
            if (launcher) {
                names.push_back(Launcher);
                names.push_back(LauncherOwner);
            }
            // For an array of strings libdbus wants the address of a pointer to the first element.
            // The strings are copied into the reply, so borrowing them from uniqueName is enough.
            const char **list = names.data();
            reply = dbus_message_new_method_return(call);
            if (reply)
                dbus_message_append_args(reply, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, int(names.size()),
                                         DBUS_TYPE_INVALID);
        }
    } else if (launcher && (is(destination, Launcher) || is(destination, LauncherOwner))) {
        // Set before the call is examined, so errors from this branch also come from the
        // launcher's name.
        sender = LauncherOwner;
        const bool atLauncher = is(dbus_message_get_path(call), LauncherPath);
        if (atLauncher && is(interface, Launcher) && is(member, "GetAddress")) {
            const char *value = launcherAddress.c_str();
            reply = dbus_message_new_method_return(call);
            if (reply)
                dbus_message_append_args(reply, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
        } else if (atLauncher && is(interface, DBUS_INTERFACE_PROPERTIES) && is(member, "Get")
                   && firstString(call) == Status
                   && (secondString(call) == "IsEnabled" || secondString(call) == "ScreenReaderEnabled")) {
            reply = dbus_message_new_method_return(call);
            DBusMessageIter it;
            if (reply) {
                dbus_message_iter_init_append(reply, &it);
                // Properties.Get returns its value wrapped in a variant, whatever the property's
                // type.
                appendVariantTrue(&it);
            }
        } else if (atLauncher && is(interface, DBUS_INTERFACE_PROPERTIES) && is(member, "GetAll")
                   && firstString(call) == Status) {
            reply = dbus_message_new_method_return(call);
            DBusMessageIter it;
            DBusMessageIter dictionary;
            if (reply) {
                dbus_message_iter_init_append(reply, &it);
                // "{sv}" is a dictionary entry from string to variant. Containers must be closed
                // from the inside out: the variant, the entry, then the array.
                dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dictionary);
                for (const char *property : {"IsEnabled", "ScreenReaderEnabled"}) {
                    DBusMessageIter entry;
                    dbus_message_iter_open_container(&dictionary, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
                    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &property);
                    appendVariantTrue(&entry);
                    dbus_message_iter_close_container(&dictionary, &entry);
                }
                dbus_message_iter_close_container(&it, &dictionary);
            }
        }
    } else {
        // Also reached for the launcher's own names until it has been shown.
        error = DBUS_ERROR_SERVICE_UNKNOWN;
    }

    // Checked only now, so a Hello that wants no reply still gets its name assigned.
    if (dbus_message_get_no_reply(call)) {
        if (reply)
            dbus_message_unref(reply);
        return;
    }
    // Also covers a method return that could not be allocated.
    if (!reply)
        reply = dbus_message_new_error(call, error, "not served by this program's stand-in session bus");
    if (!reply)
        return;
    dbus_message_set_sender(reply, sender);
    // Hello has already stored the name by now, so its own reply is addressed to it, for example
    // to ":1.1".
    if (!uniqueName.empty())
        dbus_message_set_destination(reply, uniqueName.c_str());
    dbus_connection_send(connection, reply, nullptr);
    dbus_message_unref(reply);
}
