/*
 * Plays the server end of a D-Bus connection by hand on a unix socket, with libdbus used only to
 * encode and decode messages. The constructor binds and listens before it starts the serving
 * thread, so a client can connect as soon as the object exists. Clients are taken one at a time
 * through authentication and then call by call, until the stage where the chosen behaviour goes
 * wrong. Waits for input also watch a stop pipe, which the destructor writes to before it joins
 * the thread. The mutex guards the list of calls, which a test may read while the thread appends
 * to it.
 */
#include "fakebus.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A stream socket may take only part of the data, hence the loop. MSG_NOSIGNAL makes a client that
// has hung up a false return rather than a SIGPIPE, which would end the test process.
bool sendAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

std::string marshalled(DBusMessage *message, dbus_uint32_t serial)
{
    dbus_message_set_serial(message, serial);
    char *bytes = nullptr;
    int length = 0;
    std::string out;
    if (dbus_message_marshal(message, &bytes, &length))
        out.assign(bytes, std::size_t(length));
    dbus_free(bytes);
    return out;
}

} // namespace

FakeBus::FakeBus(Behaviour behaviour) : FakeBus(behaviour, State()) {}

FakeBus::FakeBus(Behaviour behaviour, State state) : m_behaviour(behaviour), m_state(std::move(state))
{
    // A writable array, because mkdtemp replaces the X's in place.
    char dir[] = "/tmp/glimo-fakebus-XXXXXX";
    if (::mkdtemp(dir))
        m_dir = dir;
    m_path = m_dir + "/bus";
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than the field leaves the zero from the initialiser as
    // terminator.
    std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_listener, 8) != 0
        || ::pipe(m_stop) != 0)
        return;
    m_thread = std::thread(&FakeBus::serve, this);
}

FakeBus::~FakeBus()
{
    m_stopping = true;
    // The byte wakes a poll that has no timeout. Nobody reads it, so the pipe stays readable and
    // later polls return at once too.
    if (m_stop[1] >= 0 && ::write(m_stop[1], "x", 1) < 0) {
    }
    if (m_thread.joinable())
        m_thread.join();
    // Closed only after the join, as the thread polls these descriptors.
    for (int fd : {m_listener, m_stop[0], m_stop[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    ::unlink(m_path.c_str());
    ::rmdir(m_dir.c_str());
}

std::vector<std::string> FakeBus::asked() const
{
    const std::lock_guard lock(m_mutex);
    return m_asked;
}

// Until the fd has something to read (true) or the bus is being destroyed (false).
bool FakeBus::waitReadable(int fd) const
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    while (!m_stopping) {
        // When both are ready, stopping wins. A poll interrupted by a signal returns -1 and is
        // tried again.
        if (::poll(fds, 2, -1) > 0)
            return !(fds[1].revents & POLLIN);
    }
    return false;
}

void FakeBus::serve()
{
    while (waitReadable(m_listener)) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serveConnection(fd);
        ::close(fd);
    }
}

void FakeBus::serveConnection(int fd)
{
    std::string input;
    const auto readMore = [&] {
        if (!waitReadable(fd))
            return false;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        input.append(buffer, std::size_t(got));
        return true;
    };
    // Keeps the connection open without answering. Returning early would close it, and the client
    // would see a hang-up instead of silence.
    const auto holdUntilClosed = [&] {
        while (readMore()) {
        }
    };
    if (m_behaviour == AcceptsSilently)
        return holdUntilClosed();

    // The authentication: a NUL byte, then lines until BEGIN.
    for (;;) {
        // One read may bring half a line or several. Whatever follows BEGIN stays in the buffer,
        // as it is already the start of the first message.
        const std::size_t end = input.find("\r\n");
        if (end == std::string::npos) {
            if (!readMore())
                return;
            continue;
        }
        std::string line = input.substr(0, end);
        input.erase(0, end + 2);
        if (!line.empty() && line.front() == '\0')
            line.erase(0, 1);
        // Any AUTH line is accepted, whatever its mechanism or credentials. The sizes are counted
        // by hand: "OK ", 32 digits and the line end make 3 + 32 + 2 = 37.
        if (line.rfind("AUTH", 0) == 0)
            sendAll(fd, "OK 0123456789abcdef0123456789abcdef\r\n", 37);
        else if (line == "NEGOTIATE_UNIX_FD")
            sendAll(fd, "AGREE_UNIX_FD\r\n", 15);
        else if (line == "BEGIN")
            break;
        else
            sendAll(fd, "ERROR\r\n", 7);
    }
    if (m_behaviour == SilentAfterAuthentication)
        return holdUntilClosed();

    dbus_uint32_t serial = 1;
    for (;;) {
        // The first 16 bytes of a message are enough to tell its whole length. With 16 bytes of a
        // 128-byte message buffered, needed is 128 and more is read; a negative result means
        // invalid data and ends the connection.
        const int needed = input.size() >= 16 ? dbus_message_demarshal_bytes_needed(input.data(), int(input.size())) : 0;
        if (needed <= 0 || std::size_t(needed) > input.size()) {
            if (needed < 0 || !readMore())
                return;
            continue;
        }
        DBusError error;
        dbus_error_init(&error);
        DBusMessage *call = dbus_message_demarshal(input.data(), needed, &error);
        input.erase(0, std::size_t(needed));
        if (!call) {
            dbus_error_free(&error);
            return;
        }
        std::string member = dbus_message_get_member(call) ? dbus_message_get_member(call) : "";
        if (member == "Get") {
            const char *interface = nullptr;
            const char *property = nullptr;
            // The property joins the name, giving "Get IsEnabled" for instance. It is copied here
            // because the string belongs to the call, which is released later.
            if (dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                      DBUS_TYPE_INVALID))
                member += std::string(" ") + property;
        }
        {
            // Recorded before any reply goes out, so a client that has its answer also finds the
            // call in asked().
            const std::lock_guard lock(m_mutex);
            m_asked.push_back(member);
        }
        const bool hello = member == "Hello";
        if ((m_behaviour == SilentAfterHello && !hello)) {
            dbus_message_unref(call);
            continue;
        }
        if (m_behaviour == AnswersGarbage) {
            const std::string garbage(64, '\xff');
            sendAll(fd, garbage.data(), garbage.size());
            dbus_message_unref(call);
            return holdUntilClosed();
        }

        DBusMessage *reply = dbus_message_new_method_return(call);
        DBusMessageIter it;
        dbus_message_iter_init_append(reply, &it);
        const auto appendBool = [&](bool value, bool inVariant) {
            // libdbus reads a dbus_bool_t through the pointer, which is wider than a bool, so the
            // value is converted first.
            dbus_bool_t v = value;
            if (!inVariant)
                return void(dbus_message_iter_append_basic(&it, DBUS_TYPE_BOOLEAN, &v));
            DBusMessageIter variant;
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &v);
            dbus_message_iter_close_container(&it, &variant);
        };
        const auto appendString = [&](const std::string &value) {
            const char *v = value.c_str();
            dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &v);
        };
        // Any other method, such as Ping, gets an empty reply.
        if (hello)
            appendString(":1.7");
        else if (member == "NameHasOwner")
            appendBool(m_state.launcher, false);
        else if (member == "Get ScreenReaderEnabled")
            appendBool(m_state.screenReader, true);
        else if (member == "Get IsEnabled")
            appendBool(m_state.enabled, true);
        else if (member == "GetAddress")
            appendString(m_state.accessibilityAddress);
        const std::string bytes = marshalled(reply, serial++);
        dbus_message_unref(reply);
        dbus_message_unref(call);

        // The prefix covers both the property reads and GetAddress, but not Hello or NameHasOwner.
        // Waiting on the stop pipe instead of sleeping lets destruction cut the delay short.
        if (m_state.launcherDelayMs > 0 && (member.rfind("Get", 0) == 0)) {
            pollfd stop{m_stop[0], POLLIN, 0};
            ::poll(&stop, 1, m_state.launcherDelayMs);
        }
        // Returning makes serve close the socket, so the client gets half a message and then the
        // end of the stream.
        if (m_behaviour == DiesMidReply)
            return void(sendAll(fd, bytes.data(), bytes.size() / 2));
        if (!sendAll(fd, bytes.data(), bytes.size()))
            return;
    }
}
