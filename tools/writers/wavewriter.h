#pragma once

#include <QByteArray>

// RIFF WAVE files: the program's clips, and for the tests, files well-formed or not built
// from the same pieces.
namespace WaveWriter {

constexpr int SampleRate = 11025;

// A complete 8-bit unsigned mono PCM file: the format, the samples and an INFO list carrying
// the creation date, each chunk padded to an even length.
QByteArray waveFile(const QByteArray &samples, quint32 rate = SampleRate);

QByteArray le16(quint16 value);
QByteArray le32(quint32 value);
// An id, the body's length and the body, padded to an even length.
QByteArray chunk(const QByteArray &id, const QByteArray &body);
// The body of a "fmt " chunk.
QByteArray format(quint16 tag = 1, quint16 channels = 1, quint32 rate = SampleRate, quint16 bits = 8);
// The RIFF header of a WAVE file, followed by the chunks.
QByteArray riff(const QByteArray &chunks);

} // namespace WaveWriter
