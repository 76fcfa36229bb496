/*
 * Turns synthesized laughs and painted pictures into encoded files and stores them under a given
 * folder. writeResources works through clips, button pictures, icons and the animation in that
 * order, building each file's bytes in memory before handing them to save. The first failure ends
 * the run with false and leaves the files written so far in place. m_error carries the reason and
 * is not cleared on success, so it means something only after a false return.
 */
#include "assetgenerator.h"

#include "arrowpainter.h"
#include "bitmapwriter.h"
#include "facepainter.h"
#include "gifwriter.h"
#include "iconpainter.h"
#include "laughanimation.h"
#include "previewwriter.h"
#include "wavewriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

namespace {

QByteArray pngFile(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // PNG is lossless, so this trades encoding time for size and does not change a pixel.
    writer.setQuality(0); // smallest file
    // An encoded PNG is never empty, so an empty array can stand for failure; writeResources tests
    // for it.
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

namespace {

QByteArray bytesOf(const std::vector<std::uint8_t> &samples)
{
    // Copies the samples, one byte each, so the result does not depend on the vector's lifetime.
    return QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size()));
}

// A looping stream with one 64-colour global palette; every frame is interlaced, restored to
// the background after showing, and see-through where it uses the background entry's colour.
QByteArray animationFile(QString *error)
{
    GifStream stream;
    stream.screen = {LaughAnimation::Width, LaughAnimation::Height};
    stream.palette = LaughAnimation::palette();
    stream.background = 59;
    stream.loop = true;
    stream.aspect = 1;

    QList<GifFrame> frames;
    for (const LaughAnimation::Frame &picture : LaughAnimation::frames()) {
        GifFrame frame;
        frame.rect = picture.rect;
        frame.disposal = 2; // restore to the background
        frame.delay = picture.delay;
        // Reusing the background index keeps restored areas and see-through pixels on the same
        // palette entry.
        frame.transparentIndex = stream.background;
        frame.interlaced = true;
        // Coordinates start at 0 within the frame's own picture, not on the screen; rect.x() and
        // rect.y() play no part here. Rows go in from top to bottom, although the frame is flagged
        // as interlaced.
        for (int y = 0; y < picture.rect.height(); ++y)
            for (int x = 0; x < picture.rect.width(); ++x)
                frame.pixels.append(picture.image.pixelIndex(x, y));
        frames.append(frame);
    }
    return writeGif(stream, frames, error);
}

} // namespace

// Each case overrides only part of LaughStyle, and a field it leaves out keeps the struct's
// default: clip 2, for instance, sets no firstStretch, brightness or creak. The seeds are fixed
// and differ from clip to clip.
LaughStyle AssetGenerator::clipStyle(int clip)
{
    LaughStyle s;
    switch (clip) {
    case 1: // deep belly laugh: "HO ho ho ho"
        s.sampleCount = 14145;
        s.seed = 101;
        s.syllables = 6;
        s.period = 0.172;
        s.periodGrowth = 1.02;
        s.breath = 0.05;
        s.voiced = 0.11;
        s.firstStretch = 1.3;
        s.pitchStart = 150;
        s.pitchEnd = 92;
        s.pitchFall = 0.84;
        // Formants run from low to high, and each bandwidth belongs to the formant with the same
        // index, so the two rows must be edited together.
        s.formants[0] = 640; s.formants[1] = 1150; s.formants[2] = 2400; s.formants[3] = 3300;
        s.bandwidths[0] = 80; s.bandwidths[1] = 90; s.bandwidths[2] = 140; s.bandwidths[3] = 220;
        s.openQuotient = 0.7;
        s.breathiness = 0.12;
        s.aspiration = 0.6;
        s.jitter = 0.012;
        s.shimmer = 0.06;
        s.decay = 0.86;
        s.brightness = 4.0;
        break;
    case 2: // high giggle: "hee-hee-hee"
        s.sampleCount = 7649;
        s.seed = 202;
        s.syllables = 6;
        s.period = 0.105;
        s.periodGrowth = 1.01;
        s.breath = 0.025;
        s.voiced = 0.06;
        s.pitchStart = 600;
        s.pitchEnd = 430;
        s.pitchFall = 0.86;
        s.formants[0] = 760; s.formants[1] = 2300; s.formants[2] = 3000; s.formants[3] = 3800;
        s.bandwidths[0] = 130; s.bandwidths[1] = 120; s.bandwidths[2] = 180; s.bandwidths[3] = 250;
        s.openQuotient = 0.5;
        s.breathiness = 0.2;
        s.aspiration = 0.45;
        s.jitter = 0.01;
        s.shimmer = 0.05;
        s.decay = 0.84;
        break;
    case 3: // cackle: harsh, rattling "ah-hah-hah-hah"
        s.sampleCount = 11745;
        s.seed = 303;
        s.syllables = 8;
        s.period = 0.13;
        s.periodGrowth = 1.0;
        s.breath = 0.03;
        s.voiced = 0.075;
        s.firstStretch = 1.5;
        s.pitchStart = 460;
        s.pitchEnd = 320;
        s.pitchFall = 0.88;
        s.formants[0] = 880; s.formants[1] = 1500; s.formants[2] = 2650; s.formants[3] = 3500;
        s.bandwidths[0] = 60; s.bandwidths[1] = 70; s.bandwidths[2] = 110; s.bandwidths[3] = 160;
        s.openQuotient = 0.4;
        s.breathiness = 0.05;
        s.aspiration = 0.7;
        s.jitter = 0.03;
        s.shimmer = 0.15;
        // Only this clip sets creak, and it also has the largest jitter and shimmer and the
        // narrowest bandwidths of the five.
        s.creak = 0.35;
        s.brightness = 5.0;
        s.decay = 0.96;
        break;
    case 4: // chuckle: soft, low "heh-heh-heh"
        s.sampleCount = 9729;
        s.seed = 404;
        s.syllables = 6;
        s.period = 0.14;
        s.periodGrowth = 1.05;
        s.breath = 0.045;
        s.voiced = 0.055;
        s.pitchStart = 175;
        s.pitchEnd = 128;
        s.pitchFall = 0.88;
        s.formants[0] = 520; s.formants[1] = 1300; s.formants[2] = 2450; s.formants[3] = 3400;
        s.bandwidths[0] = 110; s.bandwidths[1] = 130; s.bandwidths[2] = 180; s.bandwidths[3] = 260;
        s.openQuotient = 0.75;
        s.breathiness = 0.3;
        s.aspiration = 0.55;
        s.jitter = 0.01;
        s.shimmer = 0.04;
        s.decay = 0.82;
        s.brightness = 2.0;
        break;
    // Clip 5 has no case of its own, so a number outside 1 to 4 also ends up here.
    default: // wheezing laugh: breathy bursts with squeaky intakes of breath
        s.sampleCount = 15201;
        s.seed = 505;
        s.syllables = 6;
        s.period = 0.2;
        s.periodGrowth = 1.0;
        s.breath = 0.045;
        s.voiced = 0.07;
        s.pitchStart = 300;
        s.pitchEnd = 230;
        s.pitchFall = 0.85;
        s.formants[0] = 720; s.formants[1] = 1700; s.formants[2] = 2600; s.formants[3] = 3500;
        s.bandwidths[0] = 100; s.bandwidths[1] = 120; s.bandwidths[2] = 170; s.bandwidths[3] = 240;
        s.openQuotient = 0.8;
        s.breathiness = 0.6;
        s.aspiration = 0.7;
        s.jitter = 0.02;
        s.shimmer = 0.1;
        s.decay = 0.93;
        s.wheeze = 0.5;
        s.wheezeLength = 0.07;
        s.wheezePitch = 1900;
        break;
    }
    return s;
}

bool AssetGenerator::save(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        m_error = QStringLiteral("cannot create the folder for %1").arg(path);
        return false;
    }
    QFile file(path);
    // QFile buffers writes, so a full disk may show up only at flush; without that call the error
    // would surface in the destructor, where its result is lost. A short write counts as failure
    // too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        m_error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool AssetGenerator::writeResources(const QString &folder)
{
    const QDir dir(folder);
    for (int clip = 1; clip <= ClipCount; ++clip) {
        const std::vector<std::uint8_t> samples = LaughSynth(clipStyle(clip)).samples();
        // The synthesizer signals by an empty result that the clip cannot get to the wanted
        // loudness without reaching full scale.
        if (samples.empty()) {
            m_error = QStringLiteral("clip %1 would reach full scale at %2 LUFS").arg(clip).arg(LaughSynth::Loudness);
            return false;
        }
        if (!save(dir.filePath(QStringLiteral("clips/%1.wav").arg(clip)), WaveWriter::waveFile(bytesOf(samples))))
            return false;
    }
    // Buttons count from 1, as FacePainter::skin subtracts 1 to index its colours.
    for (int button = 1; button <= FacePainter::Count; ++button) {
        if (!save(dir.filePath(QStringLiteral("pictures/face%1.bmp").arg(button)),
                  BitmapWriter::trueColour(FacePainter::face(button))))
            return false;
    }
    if (!save(dir.filePath(QStringLiteral("pictures/exit.bmp")),
              BitmapWriter::sixteenColour(ArrowPainter::strip())))
        return false;
    for (const int size : IconSizes) {
        const QByteArray png = pngFile(IconPainter::icon(size));
        if (png.isEmpty()) {
            m_error = QStringLiteral("cannot encode the %1 px icon").arg(size);
            return false;
        }
        // arg(size) fills both %1 marks and arg(AppId) then fills %2, so size 48 goes to
        // icons/hicolor/48x48/apps.
        if (!save(dir.filePath(QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId)), png))
            return false;
    }

    const QByteArray gif = animationFile(&m_error);
    if (gif.isEmpty()) {
        // m_error already holds the encoder's text; it is read into the new message before being
        // overwritten.
        m_error = QStringLiteral("cannot encode the animation: %1").arg(m_error);
        return false;
    }
    return save(dir.filePath(QStringLiteral("animation/laugh.gif")), gif);
}

bool AssetGenerator::writePreviews(const QString &folder)
{
    PreviewWriter preview(folder);
    const bool ok = preview.write();
    if (!ok)
        m_error = preview.errorString();
    return ok;
}
