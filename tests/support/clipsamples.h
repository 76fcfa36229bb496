#pragma once

#include <QList>

// The program's clips as a recorded null sink gives them back: 8-bit unsigned samples become
// signed 16-bit ones, silence (128) becoming exact zero.
namespace ClipSamples {

// All samples of clip n (1 to 5), read from the source tree; empty if unreadable.
QList<qint16> of(int n);

// The sound part of a clip: from its first to its last non-silent sample.
QList<qint16> heardPart(const QList<qint16> &samples);

} // namespace ClipSamples
