// Runs the panel's animation, the same panel with the animation played by a QLabel with a
// QMovie (every frame cached) in its place, or a bare Qt window that repaints 100 x 61 pixels
// every 110 ms, for a while and prints what it cost and how well the frames kept their display
// times:
//   bench_decor_anim panel|qmovie|reference SECONDS [RSS_INTERVAL_SECONDS]
// Output: key=value pairs, the RSS samples on a line of their own. Figures
// start after a warm-up of 3 s; frames counts the frame changes after it.
#include "gifanimation.h"
#include "gifanimationprobe.h"
#include "panel.h"
#include "soundplayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

constexpr int WarmUpMs = 3000;

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long rssKiB()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return NAN;
    std::sort(values.begin(), values.end());
    const auto index = qsizetype(std::ceil(p * double(values.size()))) - 1;
    return values.at(std::clamp<qsizetype>(index, 0, values.size() - 1));
}

// Times the first paint of every new frame of a widget and compares the
// time between two of them with the display time the earlier one asked for.
class FrameClock : public QObject
{
public:
    // Room for every frame of a run of the given length is taken (and
    // touched) up front, so that recording adds nothing to the memory figures.
    FrameClock(QWidget *target, int seconds, std::function<int()> frame, std::function<int()> period)
        : m_frame(std::move(frame)), m_period(std::move(period)), m_errors(qsizetype(seconds + 10) * 25, 0.0)
    {
        m_time.start();
        target->installEventFilter(this);
    }

    QList<double> errors() const { return m_errors.first(std::min<qsizetype>(frames, m_errors.size())); }
    int frames = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const double now = double(m_time.nsecsElapsed()) / 1e6;
        const int frame = m_frame();
        if (frame == m_lastFrame)
            return false;
        // The first frame's first wait is the clock's initial period.
        if (m_lastFrame >= 0 && now > WarmUpMs) {
            if (frames < m_errors.size())
                m_errors[frames] = std::abs(now - m_lastTime - m_lastPeriod);
            ++frames;
        }
        m_lastFrame = frame;
        m_lastTime = now;
        m_lastPeriod = m_period();
        return false;
    }

private:
    std::function<int()> m_frame;
    std::function<int()> m_period;
    QElapsedTimer m_time;
    int m_lastFrame = -1;
    double m_lastTime = 0;
    int m_lastPeriod = 0;
    QList<double> m_errors;
};

// A plain window of the panel's size and colour whose 100 x 61 area is
// repainted every 110 ms, alternating two colours.
class Reference : public QWidget
{
public:
    Reference()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(573, 31, 138, 97);
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.callOnTimeout([this] {
            ++m_frame;
            repaint(Area);
        });
        m_timer.start(110);
    }
    int frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(98, 176, 255));
        painter.fillRect(Area, m_frame % 2 ? QColor(250, 170, 200) : QColor(240, 150, 190));
    }

private:
    static constexpr QRect Area{4, 18, 100, 61};
    QTimer m_timer;
    int m_frame = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || (args.at(1) != "panel" && args.at(1) != "qmovie" && args.at(1) != "reference")) {
        std::fprintf(stderr, "usage: %s panel|qmovie|reference SECONDS [RSS_INTERVAL_SECONDS]\n", argv[0]);
        return 2;
    }
    const bool panel = args.at(1) != "reference";
    const bool stockMovie = args.at(1) == "qmovie";
    const int seconds = args.at(2).toInt();
    const int rssInterval = args.size() > 3 ? args.at(3).toInt() : 10;

    std::unique_ptr<SoundPlayer> player;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<FrameClock> clock;
    if (panel) {
        player = std::make_unique<SoundPlayer>();
        player->start();
        auto form = std::make_unique<Panel>();
        QObject::connect(form.get(), &Panel::clipRequested, form.get(), [sound = player.get()](int clip) { sound->play(clip); });
        auto *animator = form->findChild<GifAnimation *>(QStringLiteral("laughAnimation"));
        if (stockMovie) {
            // Where the animation lies, under the controls as it is.
            auto *label = new QLabel(form.get());
            label->setGeometry(animator->geometry());
            label->stackUnder(animator);
            auto *movie = new QMovie(QStringLiteral(":/animation/laugh.gif"), "GIF", label);
            movie->setCacheMode(QMovie::CacheAll);
            label->setMovie(movie);
            animator->setAnimate(false);
            animator->hide();
            movie->start();
            clock = std::make_unique<FrameClock>(
                label, seconds, [movie] { return movie->currentFrameNumber(); },
                [movie] { return movie->nextFrameDelay(); });
        } else {
            clock = std::make_unique<FrameClock>(
                animator, seconds, [animator] { return GifAnimationProbe::frameIndex(*animator); },
                [animator] { return GifAnimationProbe::period(*animator); });
        }
        window = std::move(form);
    } else {
        auto reference = std::make_unique<Reference>();
        Reference *r = reference.get();
        clock = std::make_unique<FrameClock>(r, seconds, [r] { return r->frame(); }, [] { return 110; });
        window = std::move(reference);
    }
    window->show();

    double cpuAtStart = 0;
    QList<long> rss;
    rss.reserve(seconds / std::max(1, rssInterval) + 4);
    QTimer::singleShot(WarmUpMs, [&] {
        cpuAtStart = cpuMs();
        rss.append(rssKiB());
    });
    QTimer sampler;
    sampler.callOnTimeout([&] { rss.append(rssKiB()); });
    QTimer::singleShot(WarmUpMs, [&] { sampler.start(rssInterval * 1000); });
    QTimer::singleShot(WarmUpMs + seconds * 1000, &app, &QApplication::quit);
    app.exec();

    const double cpu = cpuMs() - cpuAtStart;
    rss.append(rssKiB());
    const QList<double> errors = clock->errors();
    std::printf("cpu_ms=%.1f cpu_percent=%.3f frames=%d err_median_ms=%.3f err_p99_ms=%.3f "
                "err_max_ms=%.3f rss_first_kib=%ld rss_last_kib=%ld rss_max_kib=%ld samples=%lld\n",
                cpu, 100.0 * cpu / (seconds * 1000.0), clock->frames, percentile(errors, 0.5),
                percentile(errors, 0.99), percentile(errors, 1.0), rss.first(), rss.last(),
                *std::max_element(rss.cbegin(), rss.cend()), qlonglong(errors.size()));
    QStringList samples;
    for (long kib : rss)
        samples.append(QString::number(kib));
    std::printf("rss_kib=%s\n", qPrintable(samples.join(',')));
    return 0;
}
