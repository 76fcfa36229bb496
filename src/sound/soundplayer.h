#pragma once

#include "waveclip.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

struct pa_context;
struct pa_io_event;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;

// How long the sound player waits for the sound server.
struct SoundTimeouts
{
    // A server that has not finished the handshake, or not made a stream, by then is taken for
    // hung: the next click connects afresh.
    std::chrono::milliseconds connect{3000};
    // A click still waiting for the server after this long is no longer played.
    std::chrono::milliseconds staleRequest{5000};
};

// What the sound server, its mixers and its policy are told of the program and of each stream.
struct SoundLabels
{
    // The program as mixers show it; its id also names its icon. The connection to the server
    // carries the ones given before start().
    QString applicationName;
    QString applicationId;
    // The name of clip n's stream at n - 1, in the desktop's language; clips beyond the list keep
    // the laughs' own (English) names.
    QStringList clipNames;
    QString version;
    // The window the sound belongs to: a logical id on any desktop, and on X11 its window and display.
    QString windowId;
    quint64 x11Window = 0;
    QString x11Display;
};

// Player of the five embedded laugh clips.
//
// play() only records the request and wakes a PulseAudio thread, so it never waits for the
// sound server. That thread keeps one context connected (connecting again when a play comes
// and the server was missing or gone), and plays each clip on a stream of its own, created
// per play and drained before it is closed. A new play cuts the stream still playing: its
// queued samples are written over with a few milliseconds of the clip faded out and silence
// after, so that it ends without a click while the new clip's stream starts beside it. The
// server holds at most two streams of ours at a time (one playing, one fading out), and plays
// that come while it is still making one only change which clip plays next.
class SoundPlayer
{
public:
    // Plays the program's own laughs. Nothing of the sound side is set up until start().
    SoundPlayer();
    ~SoundPlayer();

    SoundPlayer(const SoundPlayer &) = delete;
    SoundPlayer &operator=(const SoundPlayer &) = delete;

    // Loads libpulse and starts the sound thread, off the calling thread; returns at once.
    // Clips asked for before then play as soon as the thread is connected. If libpulse cannot
    // be loaded or no thread can be started, says why on standard error and stays silent.
    // Only the first call does anything.
    void start();

    // Starts clip n (counted from 1) from its beginning, cutting any clip still playing.
    // Returns at once.
    void play(int clip);

    // Streams made from then on carry these labels. Any thread may call it.
    void setLabels(const SoundLabels &labels);

    // A fade that ends a cut clip: its length, and how far beyond the server's read position it
    // begins. The server takes a stream's samples in blocks of up to several milliseconds, and
    // may take one more before the rewrite reaches it; what it has taken stays as it was (a
    // server that cannot rewind its mixing, as PipeWire's, has even mixed it already).
    static constexpr int FadeUs = 4000;
    static constexpr int FadeLeadUs = 20000;

protected:
    // clipPath: where clip n is found, "%1" standing for n.
    SoundPlayer(const QString &clipPath, const SoundTimeouts &timeouts);

private:
    void startLoop();

    // All below runs on the PulseAudio thread.
    void wake();
    void request(int clip);
    void connectToServer();
    void dropContext();
    void contextChanged();
    void startPending();
    void streamChanged(pa_stream *stream);
    void drained(pa_stream *stream);
    void stopStream();
    void fadeOutStream();
    void fadeTimed(pa_stream *stream, bool known);
    void endFade();
    void streamCallFailed(const char *what, int error);
    const WaveClip &clip(int n);

    const QString m_clipPath;
    const qint64 m_connectTimeoutMs;
    const qint64 m_staleRequestMs;
    pa_threaded_mainloop *m_loop = nullptr;
    int m_wakeFd = -1;
    pa_io_event *m_wakeEvent = nullptr;
    std::atomic<int> m_requested{0};
    std::atomic<bool> m_off{false};
    std::thread m_starter;

    pa_context *m_context = nullptr;
    qint64 m_connectStarted = 0;
    int m_pending = 0;
    qint64 m_pendingSince = 0;
    pa_stream *m_stream = nullptr;
    int m_streamClip = 0;
    qint64 m_streamRequested = 0;
    qint64 m_streamMade = 0;
    pa_operation *m_drain = nullptr;
    bool m_streamFailureTold = false;
    std::map<int, WaveClip> m_clips;

    // The stream of the clip last cut, while it fades out.
    pa_stream *m_fading = nullptr;
    int m_fadingClip = 0;
    pa_operation *m_fadeTiming = nullptr;
    qint64 m_fadeAskedUs = 0;
    pa_time_event *m_fadeEnd = nullptr;

    std::mutex m_labelsLock;
    SoundLabels m_labels;
};
