#pragma once

#include <QByteArray>
#include <QtEndian>

// Builds RIFF WAVE files, well-formed or not, for the sound tests.
namespace WaveBuilder {

inline QByteArray le16(quint16 v)
{
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray chunk(const QByteArray &id, const QByteArray &body)
{
    QByteArray c = id + le32(quint32(body.size())) + body;
    if (body.size() % 2)
        c.append('\0');
    return c;
}

inline QByteArray format(quint16 tag = 1, quint16 channels = 1, quint32 rate = 11025, quint16 bits = 8)
{
    const quint16 align = quint16(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

inline QByteArray riff(const QByteArray &chunks)
{
    return "RIFF" + le32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// A complete mono 8-bit clip, laid out like the program's own clips (trailing LIST chunk).
inline QByteArray wave(const QByteArray &samples, quint32 rate = 11025)
{
    return riff(chunk("fmt ", format(1, 1, rate, 8)) + chunk("data", samples)
                + chunk("LIST", "INFO" + chunk("ICRD", QByteArray("1996-01-02", 11))));
}

} // namespace WaveBuilder
