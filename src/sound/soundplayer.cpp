#include "soundplayer.h"

#include "laughs.h"
#include "pulselibrary.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <system_error>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// How far ahead the server mixes a clip.
constexpr pa_usec_t TargetLatencyUs = 30000;

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

bool isConnecting(pa_context_state_t state)
{
    return state == PA_CONTEXT_UNCONNECTED || state == PA_CONTEXT_CONNECTING
            || state == PA_CONTEXT_AUTHORIZING || state == PA_CONTEXT_SETTING_NAME;
}

void setProperty(pa_proplist *props, const char *key, const QString &value)
{
    if (!value.isEmpty())
        pulse::pa_proplist_sets(props, key, value.toUtf8().constData());
}

// How a sound mixer shows the program.
void setApplication(pa_proplist *props, const SoundLabels &labels)
{
    setProperty(props, PA_PROP_APPLICATION_NAME, labels.applicationName);
    setProperty(props, PA_PROP_APPLICATION_ID, labels.applicationId);
    setProperty(props, PA_PROP_APPLICATION_ICON_NAME, labels.applicationId);
}

// Cancels an operation if one is running and lets it go.
void cancel(pa_operation *&operation)
{
    if (!operation)
        return;
    pulse::pa_operation_cancel(operation);
    pulse::pa_operation_unref(operation);
    operation = nullptr;
}

// Ends a stream on the server and lets it go. A stream still being made is only let go.
void release(pa_stream *&stream)
{
    if (!stream)
        return;
    pulse::pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (pulse::pa_stream_get_state(stream) == PA_STREAM_READY)
        pulse::pa_stream_disconnect(stream);
    pulse::pa_stream_unref(stream);
    stream = nullptr;
}

} // namespace

SoundPlayer::SoundPlayer()
    : SoundPlayer(QString::fromLatin1(Laughs::ClipPath), SoundTimeouts())
{
}

SoundPlayer::SoundPlayer(const QString &clipPath, const SoundTimeouts &timeouts)
    : m_clipPath(clipPath),
      m_connectTimeoutMs(timeouts.connect.count()),
      m_staleRequestMs(timeouts.staleRequest.count())
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        qWarning("Sound is off: cannot set up the sound thread");
        m_off.store(true, std::memory_order_relaxed);
    }
}

void SoundPlayer::start()
{
    if (m_off.load(std::memory_order_relaxed) || m_starter.joinable())
        return;
    // Loading libpulse takes a while: it is done off the calling thread, which goes on at once.
    try {
        m_starter = std::thread([this] { startLoop(); });
    } catch (const std::system_error &error) {
        qWarning("Sound is off: cannot start a thread: %s", error.what());
        m_off.store(true, std::memory_order_relaxed);
    }
}

void SoundPlayer::startLoop()
{
    QString error;
    if (!PulseLibrary::load(&error)) {
        qWarning("Sound is off: %s", qPrintable(error));
        m_off.store(true, std::memory_order_relaxed);
        return;
    }
    m_loop = pulse::pa_threaded_mainloop_new();
    if (!m_loop) {
        qWarning("Sound is off: cannot set up the sound thread");
        m_off.store(true, std::memory_order_relaxed);
        return;
    }
    pulse::pa_threaded_mainloop_set_name(m_loop, "glimo-sound");
    pa_mainloop_api *api = pulse::pa_threaded_mainloop_get_api(m_loop);
    m_wakeEvent = api->io_new(api, m_wakeFd, PA_IO_EVENT_INPUT,
                              [](pa_mainloop_api *, pa_io_event *, int, pa_io_event_flags_t, void *self) {
                                  static_cast<SoundPlayer *>(self)->wake();
                              },
                              this);
    if (pulse::pa_threaded_mainloop_start(m_loop) < 0) {
        qWarning("Sound is off: cannot start the sound thread");
        m_off.store(true, std::memory_order_relaxed);
        api->io_free(m_wakeEvent);
        m_wakeEvent = nullptr;
        pulse::pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return;
    }
    // Connect right away, so that the first click already finds the server. A click that came
    // before the thread was up is already waiting in the wake-up count and is played then.
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

SoundPlayer::~SoundPlayer()
{
    if (m_starter.joinable())
        m_starter.join();
    if (m_loop) {
        // The sound thread holds the lock only while it handles an event, and it never
        // waits for the server there, so this cannot hang even on a frozen server.
        pulse::pa_threaded_mainloop_lock(m_loop);
        stopStream();
        dropContext();
        pa_mainloop_api *api = pulse::pa_threaded_mainloop_get_api(m_loop);
        api->io_free(m_wakeEvent);
        pulse::pa_threaded_mainloop_unlock(m_loop);
        pulse::pa_threaded_mainloop_stop(m_loop);
        pulse::pa_threaded_mainloop_free(m_loop);
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void SoundPlayer::play(int clip)
{
    if (m_off.load(std::memory_order_relaxed) || clip <= 0)
        return;
    m_requested.store(clip, std::memory_order_release);
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void SoundPlayer::setLabels(const SoundLabels &labels)
{
    const std::lock_guard lock(m_labelsLock);
    m_labels = labels;
}

void SoundPlayer::wake()
{
    quint64 count;
    [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
    const int clip = m_requested.exchange(0, std::memory_order_acquire);
    if (clip > 0)
        request(clip);
    else if (!m_context)
        connectToServer();
}

void SoundPlayer::request(int clip)
{
    m_pending = clip;
    m_pendingSince = nowMs();

    if (m_stream && pulse::pa_stream_get_state(m_stream) == PA_STREAM_CREATING) {
        // The server cannot be told to end a stream before it has made it: the pending clip
        // starts once it has (streamChanged), however many clicks come meanwhile. A server that
        // takes too long is taken for hung; closing the connection ends the stream there.
        if (m_pendingSince - m_streamMade < m_connectTimeoutMs)
            return;
        connectToServer();
        return;
    }
    fadeOutStream();

    if (m_context) {
        const pa_context_state_t state = pulse::pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY) {
            startPending();
            return;
        }
        if (isConnecting(state) && m_pendingSince - m_connectStarted < m_connectTimeoutMs)
            return; // the pending clip starts once the context is ready
    }
    connectToServer();
}

void SoundPlayer::connectToServer()
{
    dropContext();
    pa_proplist *props = pulse::pa_proplist_new();
    {
        const std::lock_guard lock(m_labelsLock);
        setApplication(props, m_labels);
    }
    m_context = pulse::pa_context_new_with_proplist(pulse::pa_threaded_mainloop_get_api(m_loop), nullptr, props);
    pulse::pa_proplist_free(props);
    if (!m_context)
        return;
    m_connectStarted = nowMs();
    pulse::pa_context_set_state_callback(
            m_context, [](pa_context *, void *self) { static_cast<SoundPlayer *>(self)->contextChanged(); }, this);
    // A failure here is reported through the state callback as well, or the context stays
    // unconnected; either way the next play connects again.
    pulse::pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
}

void SoundPlayer::dropContext()
{
    stopStream();
    endFade();
    if (!m_context)
        return;
    pulse::pa_context_set_state_callback(m_context, nullptr, nullptr);
    pulse::pa_context_disconnect(m_context);
    pulse::pa_context_unref(m_context);
    m_context = nullptr;
}

void SoundPlayer::contextChanged()
{
    switch (pulse::pa_context_get_state(m_context)) {
    case PA_CONTEXT_READY:
        if (m_pending)
            startPending();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // Streams die with their context. The context itself is dropped by the next play.
        stopStream();
        break;
    default:
        break;
    }
}

void SoundPlayer::startPending()
{
    const int n = m_pending;
    const qint64 since = m_pendingSince;
    m_pending = 0;
    if (nowMs() - since > m_staleRequestMs)
        return;
    const WaveClip &wave = clip(n);
    if (wave.isNull())
        return;

    const pa_sample_spec spec = {PA_SAMPLE_S16NE, uint32_t(wave.sampleRate()), 1};
    QByteArray name = n <= Laughs::Count ? QByteArray(Laughs::Names[size_t(n - 1)]) : QByteArray("Laugh");
    pa_proplist *props = pulse::pa_proplist_new();
    {
        const std::lock_guard lock(m_labelsLock);
        if (n <= m_labels.clipNames.size() && !m_labels.clipNames[n - 1].isEmpty())
            name = m_labels.clipNames[n - 1].toUtf8();
        setApplication(props, m_labels);
        setProperty(props, PA_PROP_APPLICATION_VERSION, m_labels.version);
        setProperty(props, PA_PROP_WINDOW_ID, m_labels.windowId);
        if (m_labels.x11Window)
            setProperty(props, PA_PROP_WINDOW_X11_XID, QString::number(m_labels.x11Window));
        setProperty(props, PA_PROP_WINDOW_X11_DISPLAY, m_labels.x11Display);
    }
    // No media.role: the servers keep the volume a user sets for a role in common for every
    // program of that role ("event" is the desktop's alert sounds), and only for a stream
    // without one by the program's id. Without it the laughs keep a volume of their own.
    pulse::pa_proplist_sets(props, PA_PROP_MEDIA_NAME, name.constData());
    m_stream = pulse::pa_stream_new_with_proplist(m_context, name.constData(), &spec, nullptr, props);
    pulse::pa_proplist_free(props);
    if (!m_stream)
        return;
    m_streamClip = n;
    m_streamRequested = since;
    m_streamMade = nowMs();
    pulse::pa_stream_set_state_callback(
            m_stream, [](pa_stream *s, void *self) { static_cast<SoundPlayer *>(self)->streamChanged(s); }, this);

    // The whole clip is written in one go as soon as the stream is ready, and playback starts
    // once it has arrived. The target length only sets how far ahead the server mixes: kept
    // short, so that on a server that cannot rewind, the clip that cuts this one is not held
    // up behind it.
    const auto bytes = uint32_t(wave.samples().size());
    const auto target = uint32_t(pulse::pa_usec_to_bytes(TargetLatencyUs, &spec));
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = target;
    attr.prebuf = std::min(bytes, target);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    if (pulse::pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        stopStream();
}

void SoundPlayer::streamChanged(pa_stream *stream)
{
    if (stream != m_stream)
        return;
    switch (pulse::pa_stream_get_state(stream)) {
    case PA_STREAM_READY: {
        if (m_pending) {
            // Cut while the server was making it: it ends unheard, and the latest click plays.
            stopStream();
            startPending();
            return;
        }
        if (nowMs() - m_streamRequested > m_staleRequestMs) {
            stopStream();
            return;
        }
        const QByteArray &samples = clip(m_streamClip).samples();
        // The clips live as long as the player, so the server may take them without a copy.
        const int written = pulse::pa_stream_write(stream, samples.constData(), size_t(samples.size()),
                                                   [](void *) {}, 0, PA_SEEK_RELATIVE);
        if (written < 0) {
            streamCallFailed("cannot hand it to the sound server", -written);
            return;
        }
        // Once the clip has played the stream is ended; without that, it would stay on the
        // server until the next click.
        m_drain = pulse::pa_stream_drain(
                stream, [](pa_stream *s, int, void *self) { static_cast<SoundPlayer *>(self)->drained(s); }, this);
        if (!m_drain)
            streamCallFailed("cannot ask the sound server to end it once played", pulse::pa_context_errno(m_context));
        break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        stopStream();
        if (m_pending && pulse::pa_context_get_state(m_context) == PA_CONTEXT_READY)
            startPending();
        break;
    default:
        break;
    }
}

void SoundPlayer::drained(pa_stream *stream)
{
    if (stream != m_stream)
        return;
    pulse::pa_operation_unref(m_drain);
    m_drain = nullptr;
    stopStream();
}

// Ends the stream on the server and lets it go. A stream still being made is only let go: the
// callers wait until the server has made it, or close the connection, which ends it there.
void SoundPlayer::stopStream()
{
    cancel(m_drain);
    release(m_stream);
}

// Ends the clip playing without a click: the part of it the server has not yet played is written
// over, from a little beyond the server's read position, with the clip faded out by a raised
// cosine and silence after it; once that has played, the stream is ended. Where the server's
// position cannot be had, the stream is ended at once, as stopStream() does.
void SoundPlayer::fadeOutStream()
{
    if (!m_stream)
        return;
    if (pulse::pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        stopStream();
        return;
    }
    // A clip cut before the one before it has faded out ends now: two at once are enough.
    endFade();
    cancel(m_drain);
    m_fading = m_stream;
    m_fadingClip = m_streamClip;
    m_stream = nullptr;
    pulse::pa_stream_set_state_callback(
            m_fading,
            [](pa_stream *s, void *self) {
                auto *player = static_cast<SoundPlayer *>(self);
                if (s == player->m_fading && !PA_STREAM_IS_GOOD(pulse::pa_stream_get_state(s)))
                    player->endFade();
            },
            this);
    m_fadeAskedUs = nowUs();
    m_fadeTiming = pulse::pa_stream_update_timing_info(
            m_fading, [](pa_stream *s, int success, void *self) { static_cast<SoundPlayer *>(self)->fadeTimed(s, success); },
            this);
    if (!m_fadeTiming)
        endFade();
}

void SoundPlayer::fadeTimed(pa_stream *stream, bool known)
{
    if (stream != m_fading)
        return;
    pulse::pa_operation_unref(m_fadeTiming);
    m_fadeTiming = nullptr;
    const pa_timing_info *timing = known ? pulse::pa_stream_get_timing_info(stream) : nullptr;
    if (!timing || timing->read_index_corrupt) {
        endFade();
        return;
    }
    const WaveClip &wave = clip(m_fadingClip);
    const qint64 count = wave.sampleCount();
    const int rate = wave.sampleRate();
    const auto *samples = reinterpret_cast<const qint16 *>(wave.samples().constData());
    // The read position as the server gave it, moved on by the time its answer may have taken.
    const qint64 read = qMax<qint64>(0, timing->read_index / qint64(sizeof(qint16)));
    const qint64 from = read + (nowUs() - m_fadeAskedUs + FadeLeadUs) * rate / 1000000;
    if (from >= count) {
        endFade(); // what is left to play of it is silence
        return;
    }
    const qint64 fade = qMax<qint64>(1, qint64(FadeUs) * rate / 1000000);
    QByteArray tail((count - from) * qsizetype(sizeof(qint16)), '\0');
    auto *out = reinterpret_cast<qint16 *>(tail.data());
    for (qint64 k = 0; k < fade && from + k < count; ++k) {
        const double gain = 0.5 * (1.0 + std::cos(std::numbers::pi * double(k + 1) / double(fade + 1)));
        out[k] = qint16(std::lround(samples[from + k] * gain));
    }
    const int written = pulse::pa_stream_write(stream, tail.constData(), size_t(tail.size()), nullptr,
                                               from * qint64(sizeof(qint16)), PA_SEEK_ABSOLUTE);
    if (written < 0) {
        endFade();
        return;
    }
    // Ended once the fade has surely played: what was queued before it, the fade, and the
    // server's own latency, with some to spare.
    const pa_usec_t playing = pa_usec_t(from + fade - read) * 1000000 / pa_usec_t(rate) + timing->sink_usec + 20000;
    m_fadeEnd = pulse::pa_context_rttime_new(
            m_context, pulse::pa_rtclock_now() + playing,
            [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self) {
                static_cast<SoundPlayer *>(self)->endFade();
            },
            this);
    if (!m_fadeEnd)
        endFade();
}

void SoundPlayer::endFade()
{
    if (m_fadeEnd) {
        pa_mainloop_api *api = pulse::pa_threaded_mainloop_get_api(m_loop);
        api->time_free(m_fadeEnd);
        m_fadeEnd = nullptr;
    }
    cancel(m_fadeTiming);
    release(m_fading);
}

// The stream cannot play its clip as it should: it is ended at once. Said once per player,
// since the next click most likely fails alike.
void SoundPlayer::streamCallFailed(const char *what, int error)
{
    if (!m_streamFailureTold) {
        m_streamFailureTold = true;
        qWarning("Cannot play sound clip %d: %s: %s", m_streamClip, what, pulse::pa_strerror(error));
    }
    stopStream();
}

const WaveClip &SoundPlayer::clip(int n)
{
    auto found = m_clips.find(n);
    if (found != m_clips.end())
        return found->second;

    const QString name = m_clipPath.arg(n);
    QFile file(name);
    WaveClip wave;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Cannot play sound clip %d: cannot read %s: %s", n, qPrintable(name), qPrintable(file.errorString()));
    } else {
        QString error;
        wave = WaveClip::fromWave(file.readAll(), &error);
        if (wave.isNull())
            qWarning("Cannot play sound clip %d from %s: %s", n, qPrintable(name), qPrintable(error));
    }
    return m_clips.emplace(n, wave).first->second;
}
