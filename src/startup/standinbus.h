#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct DBusConnection;
struct DBusServer;
struct DBusWatch;

// A session bus of the program's own, handed to Qt while the desktop's is still being asked at
// start-up. It lives in memory on a thread of its own, on an abstract unix socket that only this
// user can use, and answers every call at once: the bus's own calls (Hello, matches, who owns a
// name) as an empty bus, anything else with an error. Once the desktop's accessibility launcher
// has been found with accessibility on, the stand-in plays the launcher: it announces the name
// and answers the switch as on and the launcher's bus as found, so that Qt's accessibility
// bridge comes up on the real accessibility bus.
class StandInBus
{
public:
    StandInBus() = default;
    ~StandInBus();
    StandInBus(const StandInBus &) = delete;
    StandInBus &operator=(const StandInBus &) = delete;

    // Listens and starts serving; false if it cannot.
    bool start();
    // The address to hand to Qt.
    std::string address() const { return m_address; }

    // From any thread: the launcher is there, with accessibility on and this bus.
    void announceLauncher(const std::string &accessibilityAddress);

    // Ends serving and closes every connection; waits for the thread. Safe to call twice.
    void stop();

    // The launcher's unique name on this bus.
    static constexpr const char *LauncherOwner = ":1.0";

private:
    void serve();
    void wake();
    void answer(DBusConnection *connection, struct DBusMessage *message);
    void announceTo(DBusConnection *connection);

    static unsigned int addWatch(DBusWatch *watch, void *self);
    static void removeWatch(DBusWatch *watch, void *self);
    static void toggleWatch(DBusWatch *watch, void *self);
    static void newConnection(DBusServer *server, DBusConnection *connection, void *self);

    // Used on the serving thread only, once started.
    DBusServer *m_server = nullptr;
    std::vector<DBusConnection *> m_connections;
    std::vector<std::string> m_uniqueNames; // beside m_connections; empty until Hello
    std::vector<DBusWatch *> m_watches;
    unsigned int m_nextName = 1;
    bool m_launcherShown = false;

    std::string m_address;
    int m_wake = -1;
    std::thread m_thread;

    std::mutex m_mutex; // guards what follows
    bool m_stopping = false;
    std::string m_launcherAddress; // non-empty once announced
};
