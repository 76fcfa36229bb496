/*
 * Turns the bytes of a WAVE file into a clip in one pass over its chunks. The walk only notes
 * where the first format and data chunks lie, so they may come in either order; the format is
 * checked afterwards, and samples are converted last. Each refusal goes through fail(), which
 * stores the reason if the caller wants one and hands back a null clip.
 */
#include "waveclip.h"

#include <QtEndian>

namespace {

constexpr qsizetype ChunkHeaderSize = 8;
constexpr quint16 FormatPcm = 1;

quint16 u16At(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32At(const char *p) { return qFromLittleEndian<quint32>(p); }

WaveClip fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return WaveClip();
}

} // namespace

WaveClip WaveClip::fromWave(const QByteArray &wave, QString *error)
{
    const char *const data = wave.constData();
    const qsizetype size = wave.size();
    // The size test comes first because first() and sliced() need those bytes to exist.
    if (size < 12 || wave.first(4) != "RIFF" || wave.sliced(8, 4) != "WAVE")
        return fail(error, QStringLiteral("not a RIFF WAVE file"));

    // Chunks follow the 12-byte header, each padded to an even length.
    const char *format = nullptr;
    qsizetype formatSize = 0;
    const char *pcm = nullptr;
    qsizetype pcmSize = 0;
    qsizetype pos = 12;
    // Fewer than eight bytes left over end the walk without an error. The padding step can put pos
    // one past the end, and the signed difference is then -1.
    while (size - pos >= ChunkHeaderSize) {
        const QByteArray id = wave.sliced(pos, 4);
        const qsizetype chunkSize = u32At(data + pos + 4);
        const qsizetype body = pos + ChunkHeaderSize;
        // Compared with what is left, which the loop condition keeps from being negative.
        if (chunkSize > size - body)
            return fail(error, QStringLiteral("chunk \"%1\" runs past the end of the file")
                                       .arg(QString::fromLatin1(id.toPercentEncoding())));
        if (id == "fmt " && !format) {
            format = data + body;
            formatSize = chunkSize;
        } else if (id == "data" && !pcm) {
            pcm = data + body;
            pcmSize = chunkSize;
        }
        // A 5-byte chunk with its body at 20 puts the next header at 26.
        pos = body + chunkSize + (chunkSize & 1);
    }

    if (!format)
        return fail(error, QStringLiteral("no \"fmt \" chunk"));
    // The fields read below end at byte 15.
    if (formatSize < 16)
        return fail(error, QStringLiteral("\"fmt \" chunk too short (%1 bytes)").arg(formatSize));
    const quint16 tag = u16At(format);
    const quint16 channels = u16At(format + 2);
    const quint32 rate = u32At(format + 4);
    const quint16 bits = u16At(format + 14);
    if (tag != FormatPcm)
        return fail(error, QStringLiteral("not PCM (format tag %1)").arg(tag));
    if (channels != 1)
        return fail(error, QStringLiteral("not mono (%1 channels)").arg(channels));
    if (bits != 8)
        return fail(error, QStringLiteral("not 8-bit (%1 bits per sample)").arg(bits));
    // The upper limit also keeps the rate within int.
    if (rate == 0 || rate > 384000)
        return fail(error, QStringLiteral("unusable sample rate %1").arg(rate));
    if (!pcm)
        return fail(error, QStringLiteral("no \"data\" chunk"));
    if (pcmSize == 0)
        return fail(error, QStringLiteral("no samples"));

    WaveClip clip;
    clip.m_rate = int(rate);
    clip.m_samples.resize(pcmSize * qsizetype(sizeof(qint16)));
    auto *out = reinterpret_cast<qint16 *>(clip.m_samples.data());
    // One byte is one sample here. Silence, 128, becomes 0; 0 becomes -32768 and 255 becomes
    // 32512.
    for (qsizetype i = 0; i < pcmSize; ++i)
        out[i] = qint16((int(quint8(pcm[i])) - 128) * 256);
    return clip;
}
