/*
 * Compares a recording with a clip's heard part sample by sample and, when they differ, words a
 * message that says what was there instead. alone() and last() differ in where they expect the
 * clip to begin: at the first sound, or counted back from the end of the sound. Both hand that
 * position to at(), which either sets the start or fills the message, so a result carries one or
 * the other.
 */
#include "heardclip.h"

#include "clipsamples.h"
#include "pulseserver.h"

#include <QStringList>

namespace {

// The stretches of sound in a recording, apart by at least a few milliseconds of silence.
QString stretches(const QList<qint16> &recording)
{
    constexpr qsizetype Gap = 64;
    constexpr qsizetype Listed = 6;
    const auto spans = PulseServer::spans(recording, Gap);
    QStringList listed;
    for (qsizetype i = 0; i < qMin(spans.size(), Listed); ++i)
        listed.append(QStringLiteral("%1 from sample %2").arg(spans[i].length()).arg(spans[i].start));
    if (spans.size() > Listed)
        listed.append(QStringLiteral("%1 more").arg(spans.size() - Listed));
    return QStringLiteral("the recording's %1 samples hold %2 stretch(es) of sound: %3")
            .arg(recording.size())
            .arg(spans.size())
            .arg(listed.join(QStringLiteral(", ")));
}

} // namespace

HeardClip HeardClip::at(const QList<qint16> &recording, const QList<qint16> &heard, qsizetype start,
                        qsizetype soundEnd, const QString &expected, qsizetype mixedLead)
{
    HeardClip result;
    // An empty clip has to be turned away first: last() gives it a start equal to soundEnd, and
    // the comparison below would then report a match of zero samples.
    if (heard.isEmpty()) {
        result.m_seen = QStringLiteral("the clip itself holds no sound");
        return result;
    }
    // lastSound() gives -1 for a silent recording, which the callers turn into a soundEnd of 0.
    if (soundEnd <= 0) {
        result.m_seen = QStringLiteral("%1; the recording's %2 samples are all silent").arg(expected).arg(recording.size());
        return result;
    }
    // last() counts back from the end of the sound, so 300 samples of sound and a clip of 500 give
    // a start of -200.
    if (start < 0) {
        result.m_seen = QStringLiteral("%1; %2, too little").arg(expected, stretches(recording));
        return result;
    }
    // Samples under mixedLead count as matching without being compared; the bound keeps a lead
    // longer than the clip from passing its end.
    qsizetype same = qBound<qsizetype>(0, mixedLead, heard.size());
    while (same < heard.size() && start + same < recording.size() && recording[start + same] == heard[same])
        ++same;
    if (same == heard.size() && start + same == soundEnd) {
        result.m_start = start;
        return result;
    }
    QString parting;
    // The last branch may index both lists because the first two have ruled out that either has
    // run out.
    if (same == heard.size())
        parting = QStringLiteral("the whole clip, then more sound up to sample %1").arg(soundEnd - 1);
    else if (start + same == recording.size())
        parting = QStringLiteral("the clip's first %1 samples, then the recording ends").arg(same);
    else
        parting = QStringLiteral("the clip's first %1 samples, then %2 where the clip has %3")
                          .arg(same)
                          .arg(recording[start + same])
                          .arg(heard[same]);
    result.m_seen = QStringLiteral("%1; %2. From sample %3 it holds %4").arg(expected, stretches(recording)).arg(start).arg(parting);
    return result;
}

HeardClip HeardClip::alone(const QList<qint16> &recording, const QList<qint16> &clip)
{
    const QList<qint16> heard = ClipSamples::heardPart(clip);
    return at(recording, heard, PulseServer::firstSound(recording), PulseServer::lastSound(recording) + 1,
              QStringLiteral("expected only the clip, %1 samples of sound").arg(heard.size()));
}

HeardClip HeardClip::last(const QList<qint16> &recording, const QList<qint16> &clip, qsizetype mixedLead)
{
    const QList<qint16> heard = ClipSamples::heardPart(clip);
    const qsizetype soundEnd = PulseServer::lastSound(recording) + 1;
    const QString expected = mixedLead > 0
            ? QStringLiteral("expected the sound to end with the clip, %1 samples of sound, the first %2 maybe mixed")
                      .arg(heard.size())
                      .arg(mixedLead)
            : QStringLiteral("expected the sound to end with the clip, %1 samples of sound").arg(heard.size());
    return at(recording, heard, soundEnd - heard.size(), soundEnd, expected, mixedLead);
}
