#pragma once

#include <QByteArray>

// Appending little-endian integers, as the RIFF, BMP and ICO formats store them.
inline void put16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

inline void put32(QByteArray &out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xff));
}
