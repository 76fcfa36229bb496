#pragma once

#include <QList>
#include <QString>

// A clip looked for in a recording of the null sink, sample for sample, with what the recording
// held when it is not there as asked. Zero samples are silence, so the clip is looked for by its
// heard part: from its first to its last non-zero sample (ClipSamples::heardPart).
//
//   const HeardClip heard = HeardClip::alone(recorded, ClipSamples::of(2));
//   QVERIFY2(heard.found(), qPrintable(heard.seen()));
class HeardClip
{
public:
    // The recording's only sound is the clip, whole and unchanged.
    static HeardClip alone(const QList<qint16> &recording, const QList<qint16> &clip);
    // The recording's sound ends with the clip, whole and unchanged; other sound may come before.
    // With mixedLead, the clip's first mixedLead samples may be mixed with that other sound (a
    // clip cut by this one, fading out).
    static HeardClip last(const QList<qint16> &recording, const QList<qint16> &clip, qsizetype mixedLead = 0);

    bool found() const { return m_start >= 0; }
    // Where the clip's heard part starts in the recording; -1 when it was not found.
    qsizetype start() const { return m_start; }
    // What the recording held, and where it parts from the clip: for a failure message.
    QString seen() const { return m_seen; }

private:
    HeardClip() = default;
    // The clip's heard part looked for at `start`, the recording's sound ending at `soundEnd`.
    static HeardClip at(const QList<qint16> &recording, const QList<qint16> &heard, qsizetype start,
                        qsizetype soundEnd, const QString &expected, qsizetype mixedLead = 0);

    qsizetype m_start = -1;
    QString m_seen;
};
