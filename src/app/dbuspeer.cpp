/*
 * Speaks enough of the D-Bus wire protocol to join a bus over a Unix socket and make method calls
 * with string arguments. open() walks the address list and, for each entry, connects,
 * authenticates and sends Hello through call(), moving on when a step fails. call() marshals the
 * request with Writer, sends it with writeAll(), then alternates takeMessage() and readSome()
 * until the matching reply turns up in m_input. Received bytes stay in m_input between calls, so
 * socket and buffer belong together and close() resets both. m_error outlives close(), which lets
 * the caller still read why a connection was lost.
 */
#include "dbuspeer.h"

#include "unixsocket.h"

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Larger messages are refused: nothing asked here comes back anywhere near this.
constexpr std::size_t MaxMessage = 1 << 20;

enum MessageType : std::uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3 };
enum HeaderField : std::uint8_t { Path = 1, Interface = 2, Member = 3, ErrorName = 4, ReplySerial = 5, Destination = 6, Signature = 8 };

using UnixSocket::remainingMs;

// Little-endian marshalling; alignment counts from the start of the message.
class Writer
{
public:
    void align(std::size_t n)
    {
        while (bytes.size() % n)
            bytes.push_back('\0');
    }
    void byte(std::uint8_t v) { bytes.push_back(char(v)); }
    void uint32(std::uint32_t v)
    {
        align(4);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((v >> (8 * i)) & 0xff));
    }
    // The length leaves out the closing NUL: "abc" is written as 3, 0, 0, 0, the three letters and
    // a NUL.
    void string(const std::string &s)
    {
        uint32(std::uint32_t(s.size()));
        bytes += s;
        bytes.push_back('\0');
    }
    // The length is a single byte, so no alignment is needed, but at most 255 characters fit.
    void signature(const std::string &s)
    {
        byte(std::uint8_t(s.size()));
        bytes += s;
        bytes.push_back('\0');
    }
    // A header field is a structure of a code and a variant, and structures start on a multiple of
    // 8. The one-letter signature gives the variant's type; 'o' and 's' share one encoding, 'g'
    // has its own.
    void field(HeaderField code, char type, const std::string &value)
    {
        align(8);
        byte(code);
        signature(std::string(1, type));
        if (type == 'g')
            signature(value);
        else
            string(value);
    }
    void patchUint32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xff);
    }

    std::string bytes;
};

// Bounds-checked reading of one message; any read past its end fails and stays failed.
class Reader
{
public:
    Reader(const std::string &data, std::size_t end, bool bigEndian) : m_data(data), m_end(end), m_big(bigEndian) {}

    bool ok() const { return m_ok; }
    std::size_t position() const { return m_pos; }
    // The position is not checked here: the caller must keep it within m_end, because take()
    // subtracts it from there.
    void seek(std::size_t at) { m_pos = at; }

    bool align(std::size_t n)
    {
        // At position 13 with n = 8 this gives 20 / 8 * 8 = 16, so three bytes are skipped; an
        // aligned position skips none.
        const std::size_t aligned = (m_pos + n - 1) / n * n;
        return take(aligned - m_pos) != nullptr;
    }
    std::uint8_t byte()
    {
        const char *p = take(1);
        return p ? std::uint8_t(*p) : 0;
    }
    std::uint32_t uint32()
    {
        if (!align(4))
            return 0;
        const char *p = take(4);
        if (!p)
            return 0;
        std::uint32_t v = 0;
        // i counts from the least significant byte, which is p[0] in a little-endian message and
        // p[3] in a big-endian one. Going through uint8_t keeps a negative char from spreading its
        // sign into the higher bits.
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(std::uint8_t(p[m_big ? 3 - i : i])) << (8 * i);
        return v;
    }
    std::string string()
    {
        const std::uint32_t length = uint32();
        return text(length);
    }
    std::string signature() { return text(byte()); }

    // A value of a basic type, or nothing (and a failed reader) for any other type.
    bool basic(char type, DBusPeer::Value *value)
    {
        switch (type) {
        case 'y':
            *value = std::uint32_t(byte());
            break;
        case 'b':
            *value = uint32() != 0;
            break;
        case 'u':
        // A signed 'i' keeps only its bit pattern: -1 is stored as 4294967295.
        case 'i':
            *value = uint32();
            break;
        case 's':
        case 'o':
            *value = string();
            break;
        case 'g':
            *value = signature();
            break;
        default:
            // The length of any other type is not known here, so the reader cannot step over it to
            // what follows.
            m_ok = false;
        }
        return m_ok;
    }

private:
    const char *take(std::size_t n)
    {
        // The length is compared with the space left, as m_pos + n could overflow a 32-bit size_t.
        // On success the position never passes m_end.
        if (!m_ok || n > m_end - m_pos) {
            m_ok = false;
            return nullptr;
        }
        const char *p = m_data.data() + m_pos;
        m_pos += n;
        return p;
    }
    std::string text(std::size_t length)
    {
        const char *p = take(length);
        const char *nul = take(1);
        if (!p || !nul || *nul != '\0') {
            m_ok = false;
            return {};
        }
        return std::string(p, length);
    }

    // Held by reference, so the buffer must outlive the reader and stay unchanged while it reads;
    // takeMessage() erases only after its last read.
    const std::string &m_data;
    std::size_t m_end;
    std::size_t m_pos = 0;
    bool m_big;
    bool m_ok = true;
};

struct Message
{
    std::uint8_t type = 0;
    std::uint32_t replySerial = 0;
    std::string errorName;
    std::vector<DBusPeer::Value> values;
};

// Takes one whole message off the front of buffer: 1 done, 0 more bytes needed, -1 malformed.
int takeMessage(std::string &buffer, Message *message)
{
    // Twelve fixed bytes and the four-byte length of the field array: with these 16 the size of
    // the whole message can be worked out.
    if (buffer.size() < 16)
        return 0;
    const char order = buffer[0];
    if ((order != 'l' && order != 'B') || buffer[3] != 1)
        return -1;
    Reader head(buffer, 16, order == 'B');
    head.seek(4);
    const std::uint32_t bodyLength = head.uint32();
    head.uint32(); // serial
    const std::uint32_t fieldsLength = head.uint32();
    // Checked before waiting for the rest, so an absurd length ends the call at once and no bytes
    // are collected for it.
    if (bodyLength > MaxMessage || fieldsLength > MaxMessage)
        return -1;
    // The body starts on the next multiple of 8 after the fields: 61 bytes of fields end at 77,
    // and (77 + 7) / 8 * 8 = 80.
    const std::size_t bodyStart = (16 + std::size_t(fieldsLength) + 7) / 8 * 8;
    const std::size_t total = bodyStart + bodyLength;
    if (buffer.size() < total)
        return 0;

    *message = Message{};
    message->type = std::uint8_t(buffer[1]);
    Reader reader(buffer, total, order == 'B');
    reader.seek(16);
    std::string signature;
    while (reader.ok() && reader.position() < 16 + std::size_t(fieldsLength)) {
        reader.align(8);
        const std::uint8_t code = reader.byte();
        const std::string type = reader.signature();
        DBusPeer::Value value;
        // The value is read even for a code that is not used below, since that is the way to reach
        // the next field.
        if (type.size() != 1 || !reader.basic(type[0], &value))
            return -1;
        if (code == ReplySerial && std::holds_alternative<std::uint32_t>(value))
            message->replySerial = std::get<std::uint32_t>(value);
        else if (code == ErrorName && std::holds_alternative<std::string>(value))
            message->errorName = std::get<std::string>(value);
        else if (code == Signature && std::holds_alternative<std::string>(value))
            signature = std::get<std::string>(value);
    }
    if (!reader.ok())
        return -1;

    // The leading basic arguments; reading stops at the first of another kind.
    reader.seek(bodyStart);
    for (char type : signature) {
        // A variant brings its own signature ahead of its value, so a reply of type "v" that holds
        // a boolean is stored as a plain bool.
        if (type == 'v') {
            const std::string inner = reader.signature();
            if (inner.size() != 1)
                break;
            type = inner[0];
        }
        DBusPeer::Value value;
        if (!reader.basic(type, &value))
            break;
        message->values.push_back(std::move(value));
    }
    // total also covers arguments that were not read, so the next message starts at the front of
    // the buffer.
    buffer.erase(0, total);
    return 1;
}

std::string unescape(const std::string &value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out.push_back(value[i]);
            continue;
        }
        // "%2f" becomes '/', but a '%' without two hex digits after it empties the whole value,
        // which leaves socketPath() without a path.
        if (i + 2 >= value.size() || !std::isxdigit(std::uint8_t(value[i + 1]))
            || !std::isxdigit(std::uint8_t(value[i + 2])))
            return {};
        out.push_back(char(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

} // namespace

DBusPeer::~DBusPeer()
{
    close();
}

void DBusPeer::close()
{
    // Safe to repeat, as m_fd is -1 after the first time. The input has to go too, or bytes of the
    // old connection would be parsed as the start of the next one's.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_input.clear();
}

std::string DBusPeer::socketPath(const std::string &entry, bool *abstract)
{
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos || entry.compare(0, colon, "unix") != 0)
        return {};
    std::string path;
    *abstract = false;
    std::size_t at = colon + 1;
    // For "unix:path=/tmp/a,guid=1" the pairs are "path=/tmp/a" and "guid=1", and a key not
    // handled below is skipped. After the last pair at is one past the size, which ends the loop.
    while (at <= entry.size()) {
        std::size_t comma = entry.find(',', at);
        if (comma == std::string::npos)
            comma = entry.size();
        const std::string pair = entry.substr(at, comma - at);
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            const std::string key = pair.substr(0, equals);
            const std::string value = unescape(pair.substr(equals + 1));
            if (key == "path") {
                path = value;
            } else if (key == "abstract") {
                path = value;
                *abstract = true;
            } else if (key == "runtime" && value == "yes") {
                const char *runtime = std::getenv("XDG_RUNTIME_DIR");
                path = runtime && *runtime ? std::string(runtime) + "/bus" : std::string();
            }
        }
        at = comma + 1;
    }
    return path;
}

bool DBusPeer::open(const std::string &addresses, Clock::time_point deadline)
{
    close();
    // This text stands if the list holds only empty entries. Each failed attempt replaces it, so
    // in the end it tells of the last entry tried.
    m_error = "no usable address in \"" + addresses + "\"";
    std::size_t at = 0;
    while (at <= addresses.size()) {
        std::size_t end = addresses.find(';', at);
        if (end == std::string::npos)
            end = addresses.size();
        const std::string entry = addresses.substr(at, end - at);
        at = end + 1;
        if (entry.empty())
            continue;
        if (!connectSocket(entry, deadline))
            continue;
        if (authenticate(deadline)) {
            // The bus expects Hello as the first call on a new connection and gives the client its
            // unique name in return.
            const Reply hello = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello",
                                     {}, deadline);
            if (hello.ok)
                return true;
            m_error = "Hello: " + hello.error;
        }
        // An error reply to Hello leaves the socket open, so it is closed here before the next
        // entry is tried.
        close();
    }
    return false;
}

bool DBusPeer::connectSocket(const std::string &entry, Clock::time_point deadline)
{
    bool abstract = false;
    const std::string path = socketPath(entry, &abstract);
    if (path.empty()) {
        m_error = "not a unix socket address: \"" + entry + "\"";
        return false;
    }
    for (;;) {
        m_fd = UnixSocket::connectTo(path, abstract);
        if (m_fd >= 0)
            return true;
        // Copied at once, because later calls may change errno before it is tested and put into
        // words.
        const int error = errno;
        // A full backlog: the bus is not taking connections right now.
        if ((error == EAGAIN || error == EINTR) && remainingMs(deadline) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, remainingMs(deadline))));
            continue;
        }
        m_error = "connect to " + path + ": " + std::strerror(error);
        return false;
    }
}

bool DBusPeer::authenticate(Clock::time_point deadline)
{
    std::string uid;
    // The user id is sent as the hex codes of its decimal digits: 1000 becomes "31303030".
    for (char digit : std::to_string(::getuid())) {
        static const char hex[] = "0123456789abcdef";
        uid.push_back(hex[std::uint8_t(digit) >> 4]);
        uid.push_back(hex[std::uint8_t(digit) & 0xf]);
    }
    // The protocol opens with one NUL byte. It is made as a std::string, since a NUL inside the
    // literal would end the text there.
    if (!writeAll(std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n", deadline))
        return false;
    std::size_t end;
    while ((end = m_input.find("\r\n")) == std::string::npos) {
        if (m_input.size() > 512) {
            m_error = "authentication: no line from the bus";
            return false;
        }
        if (!readSome(deadline))
            return false;
    }
    const std::string line = m_input.substr(0, end);
    // The line goes with its two-byte ending, so that m_input begins with a message when call()
    // parses it.
    m_input.erase(0, end + 2);
    if (line.compare(0, 3, "OK ") != 0) {
        m_error = "authentication refused: " + line.substr(0, 80);
        return false;
    }
    return writeAll("BEGIN\r\n", deadline);
}

bool DBusPeer::writeAll(const std::string &bytes, Clock::time_point deadline)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an EPIPE error; without it SIGPIPE would by default end the program.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            m_error = std::string("send: ") + std::strerror(errno);
            return false;
        }
        pollfd pfd{m_fd, POLLOUT, 0};
        if (::poll(&pfd, 1, remainingMs(deadline)) == 0) {
            m_error = "the bus took nothing before the deadline";
            return false;
        }
    }
    return true;
}

bool DBusPeer::readSome(Clock::time_point deadline)
{
    for (;;) {
        char buffer[4096];
        // Waiting is left to poll() below, which needs a non-blocking descriptor: a blocking one
        // would wait in recv() with no regard to the deadline.
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_input.append(buffer, std::size_t(n));
            return true;
        }
        if (n == 0) {
            m_error = "the bus closed the connection";
            return false;
        }
        if (errno != EAGAIN && errno != EINTR) {
            m_error = std::string("recv: ") + std::strerror(errno);
            return false;
        }
        pollfd pfd{m_fd, POLLIN, 0};
        // The time left is worked out anew on each pass, so an interrupted wait does not start
        // over. What poll() saw is not inspected, as the next recv() tells data, closure and error
        // apart.
        const int ready = ::poll(&pfd, 1, remainingMs(deadline));
        if (ready == 0) {
            m_error = "no answer before the deadline";
            return false;
        }
        if (ready < 0 && errno != EINTR) {
            m_error = std::string("poll: ") + std::strerror(errno);
            return false;
        }
    }
}

DBusPeer::Reply DBusPeer::call(const std::string &destination, const std::string &path, const std::string &interface,
                               const std::string &member, const std::vector<std::string> &arguments,
                               Clock::time_point deadline)
{
    Reply reply;
    if (m_fd < 0) {
        reply.error = "not connected";
        return reply;
    }
    // The body has a Writer of its own, aligned from 0, which stays right because it is appended
    // at a multiple of 8. The arguments "org.a11y.Status" and "IsEnabled" take 20 + 14 = 34 bytes.
    Writer body;
    for (const std::string &argument : arguments)
        body.string(argument);

    // Counting starts at 1, as D-Bus does not allow serial 0. A message without a reply serial
    // reads as 0 and so is not mistaken for the answer.
    const std::uint32_t serial = ++m_serial;
    Writer message;
    message.byte('l');
    message.byte(MethodCall);
    // No flags are set: a reply is expected, and the bus may start the destination if it is not
    // running.
    message.byte(0);
    message.byte(1);
    message.uint32(std::uint32_t(body.bytes.size()));
    message.uint32(serial);
    message.uint32(0);
    message.field(Path, 'o', path);
    message.field(Interface, 's', interface);
    message.field(Member, 's', member);
    message.field(Destination, 's', destination);
    if (!arguments.empty())
        message.field(Signature, 'g', std::string(arguments.size(), 's'));
    // The array length is known only now. It counts from byte 16 and leaves out the padding before
    // the body, so it must be filled in before align(8).
    message.patchUint32(12, std::uint32_t(message.bytes.size() - 16));
    message.align(8);
    message.bytes += body.bytes;
    if (!writeAll(message.bytes, deadline)) {
        reply.error = m_error;
        // Part of the message may already be sent, and anything written after it would be read as
        // its remainder.
        close();
        return reply;
    }

    for (;;) {
        Message incoming;
        // The buffer is tried before the socket, since one read can bring several messages and
        // waiting for more could miss a reply already here.
        const int taken = takeMessage(m_input, &incoming);
        if (taken < 0) {
            reply.error = m_error = "malformed message from the bus";
            close();
            return reply;
        }
        if (taken > 0) {
            // Signals and other messages that do not answer this serial are dropped, and the loop
            // goes on to the next one in the buffer.
            if (incoming.replySerial != serial || (incoming.type != MethodReturn && incoming.type != Error))
                continue;
            reply.ok = incoming.type == MethodReturn;
            reply.error = incoming.errorName;
            reply.values = std::move(incoming.values);
            return reply;
        }
        if (!readSome(deadline)) {
            reply.error = m_error;
            // Closing after a timeout also keeps a late answer or half a message from reaching a
            // later call.
            close();
            return reply;
        }
    }
}
