/*
 * Turns 8-bit WAVE clips into signed 16-bit samples and trims the silence at both ends, for
 * comparison with recorded sound.
 */
#include "clipsamples.h"

#include "pulseserver.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

namespace ClipSamples {

QList<qint16> fromWave(const QByteArray &wave)
{
    // Chunks begin after the 12-byte RIFF header.
    for (qsizetype at = 12; at + 8 <= wave.size();) {
        const QByteArray id = wave.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(wave.constData() + at + 4);
        if (id == "data") {
            QList<qint16> samples;
            // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
            for (char byte : wave.mid(at + 8, size))
                samples.append(qint16((quint8(byte) - 128) * 256));
            return samples;
        }
        // Chunks are padded to even length: a body of 11 bytes moves on by 8 + 11 + 1 = 20.
        at += 8 + size + (size & 1);
    }
    return {};
}

QList<qint16> of(int n)
{
    QFile file(QStringLiteral(GLIMO_CLIP_DIR "/%1.wav").arg(n));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromWave(file.readAll());
}

QList<qint16> heardPart(const QList<qint16> &samples)
{
    const qsizetype first = PulseServer::firstSound(samples);
    // Both ends are included, hence the + 1.
    return first < 0 ? QList<qint16>() : samples.mid(first, PulseServer::lastSound(samples) - first + 1);
}

} // namespace ClipSamples
