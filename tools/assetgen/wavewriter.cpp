/*
 * Builds a complete WAVE file in memory: the format chunk, the samples and a list chunk with the
 * date. All sizes are worked out first, as the outermost one stands at the front.
 */
#include "wavewriter.h"

#include "littleendian.h"

namespace {

// The tag must have four characters; its terminating zero is not written.
void putTag(QByteArray &out, const char *tag)
{
    out.append(tag, 4);
}

} // namespace

QByteArray WaveWriter::waveFile(const std::vector<std::uint8_t> &samples)
{
    const QByteArray date("1996-01-02", 11); // includes the terminating zero
    const quint32 dataSize = quint32(samples.size());
    // Chunks start at even offsets, but a chunk's own size field leaves out the padding byte.
    const quint32 dataPadded = dataSize + (dataSize & 1);
    const quint32 datePadded = quint32(date.size()) + (date.size() & 1);
    const quint32 listSize = 4 + 8 + datePadded;
    // Everything after the first 8 bytes: 1001 samples give 4 + 24 + 1010 + 32 = 1070.
    const quint32 riffSize = 4 + (8 + 16) + (8 + dataPadded) + (8 + listSize);

    QByteArray out;
    putTag(out, "RIFF");
    put32(out, riffSize);
    putTag(out, "WAVE");

    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, SampleRate);
    put32(out, SampleRate); // bytes per second
    put16(out, 1);          // block align
    put16(out, 8);          // bits per sample

    putTag(out, "data");
    put32(out, dataSize);
    out.append(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size()));
    if (dataSize & 1)
        out.append('\0');

    putTag(out, "LIST");
    put32(out, listSize);
    putTag(out, "INFO");
    putTag(out, "ICRD");
    put32(out, quint32(date.size()));
    out.append(date);
    if (date.size() & 1)
        out.append('\0');
    return out;
}
