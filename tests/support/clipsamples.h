#pragma once

#include <QByteArray>
#include <QList>

// Clips as a recorded null sink gives them back: 8-bit unsigned samples become signed 16-bit
// ones, silence (128) becoming exact zero.
namespace ClipSamples {

// All samples of an 8-bit mono PCM WAVE file's data chunk; empty if it has none.
QList<qint16> fromWave(const QByteArray &wave);

// All samples of the program's clip n (1 to 5), read from the source tree; empty if unreadable.
QList<qint16> of(int n);

// The sound part of a clip: from its first to its last non-silent sample.
QList<qint16> heardPart(const QList<qint16> &samples);

} // namespace ClipSamples
