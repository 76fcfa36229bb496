#pragma once

#include <QByteArray>
#include <QString>

// A sound clip read from a RIFF WAVE file holding 8-bit unsigned mono PCM, kept as
// 16-bit signed native-endian samples, ready to hand to the sound server.
class WaveClip
{
public:
    WaveClip() = default;

    // Parses a complete WAVE file. On malformed or unsupported input the result is null
    // and *error (if given) says why.
    static WaveClip fromWave(const QByteArray &wave, QString *error = nullptr);

    bool isNull() const { return m_samples.isEmpty(); }
    int sampleRate() const { return m_rate; }
    qsizetype sampleCount() const { return m_samples.size() / qsizetype(sizeof(qint16)); }
    // sampleCount() native-endian signed 16-bit samples.
    const QByteArray &samples() const { return m_samples; }

private:
    int m_rate = 0;
    QByteArray m_samples;
};
