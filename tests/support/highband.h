#pragma once

#include <QList>

// The energy of a recording above a frequency, window by window: what a click sounds like
// beside the sound around it. Each window of `length` samples is shaped by a Hann window and
// its spectrum summed above `from` Hz; in dB relative to a full-scale sine filling that band.
namespace HighBand {

double energyDb(const QList<qint16> &samples, int rate, qsizetype start, qsizetype length, double from = 7000);
// The loudest window of 10 ms, in steps of 2.5 ms, over the whole recording.
double loudestDb(const QList<qint16> &samples, int rate, double from = 7000);

} // namespace HighBand
