#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A D-Bus peer on a unix socket of its own, playing a bus that misbehaves in one set way or
// answers as a session bus (with or without an accessibility launcher) or an accessibility bus
// would. It serves one connection at a time, on a thread of its own, until destroyed.
class FakeBus
{
public:
    enum Behaviour { AcceptsSilently, SilentAfterAuthentication, SilentAfterHello, AnswersGarbage, DiesMidReply, Answers };

    // What an answering bus says.
    struct State
    {
        bool launcher = false;     // org.a11y.Bus has an owner
        bool screenReader = false; // org.a11y.Status.ScreenReaderEnabled
        bool enabled = false;      // org.a11y.Status.IsEnabled
        std::string accessibilityAddress; // the launcher's GetAddress
        int launcherDelayMs = 0;          // how late the launcher answers (Get, GetAddress)
    };

    explicit FakeBus(Behaviour behaviour);
    FakeBus(Behaviour behaviour, State state);
    ~FakeBus();
    FakeBus(const FakeBus &) = delete;
    FakeBus &operator=(const FakeBus &) = delete;

    std::string path() const { return m_path; }
    std::string address() const { return "unix:path=" + m_path; }
    // The methods asked so far, in order ("Hello", "NameHasOwner", "Get IsEnabled", ...).
    std::vector<std::string> asked() const;

private:
    void serve();
    void serveConnection(int fd);
    bool waitReadable(int fd) const;

    Behaviour m_behaviour;
    State m_state;
    std::string m_dir;
    std::string m_path;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_asked;
    std::thread m_thread;
};
