/*
 * Builds WAVE files in memory from nested byte arrays, innermost first, so that each length is
 * taken from a finished body.
 */
#include "wavewriter.h"

#include "littleendian.h"

namespace WaveWriter {

QByteArray le16(quint16 value)
{
    QByteArray bytes;
    put16(bytes, value);
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes;
    put32(bytes, value);
    return bytes;
}

QByteArray chunk(const QByteArray &id, const QByteArray &body)
{
    QByteArray c = id + le32(quint32(body.size())) + body;
    // The length field leaves out the padding: the 11-byte date is stored with length 11 but takes
    // 20 bytes, header included.
    if (body.size() % 2)
        c.append('\0');
    return c;
}

QByteArray format(quint16 tag, quint16 channels, quint32 rate, quint16 bits)
{
    const quint16 align = quint16(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

QByteArray riff(const QByteArray &chunks)
{
    // The 4 counts the "WAVE" tag, which the RIFF length covers.
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

QByteArray waveFile(const QByteArray &samples, quint32 rate)
{
    const QByteArray date("1996-01-02", 11); // includes the terminating zero
    return riff(chunk("fmt ", format(1, 1, rate, 8)) + chunk("data", samples)
                + chunk("LIST", "INFO" + chunk("ICRD", date)));
}

} // namespace WaveWriter
