/*
 * Draws contact sheets of the generated faces, arrows, icon and animation and saves them as PNG
 * files in one folder. write() creates the folder, then builds and saves one sheet after another;
 * the first failure stops it and leaves its message in m_error. The sheet methods only paint,
 * sharing the helpers that put a picture on a button and enlarge it.
 */
#include "previewwriter.h"

#include "arrowpainter.h"
#include "facepainter.h"
#include "iconpainter.h"
#include "laughanimation.h"

#include <QDir>
#include <QPainter>

namespace {

const QColor ButtonFace(212, 208, 200);
const QColor Panel(98, 176, 255);

// The image as a button shows it: pixels of the bottom-left pixel's colour
// let the button face through.
QImage onButton(const QImage &picture, int imageWidth)
{
    // RGB32 lets any colour be set, including the button face, which an indexed palette might
    // lack.
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    // The picture is a row of tiles, each with its own key colour. Its width must be a multiple of
    // imageWidth, as the inner loop always covers a whole tile.
    for (int left = 0; left < out.width(); left += imageWidth) {
        // Read before the loop, because the key pixel itself gets replaced.
        const QRgb key = out.pixel(left, out.height() - 1);
        for (int y = 0; y < out.height(); ++y)
            for (int x = left; x < left + imageWidth; ++x)
                if (out.pixel(x, y) == key)
                    out.setPixel(x, y, ButtonFace.rgb());
    }
    return out;
}

// The fast transformation repeats pixels without blending, so single pixels keep hard edges.
QImage enlarged(const QImage &image, int factor)
{
    return image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

PreviewWriter::PreviewWriter(const QString &folder)
    : m_folder(folder)
{
}

bool PreviewWriter::save(const QImage &sheet, const QString &name)
{
    const QString path = QDir(m_folder).filePath(name);
    if (!sheet.save(path, "PNG")) {
        m_error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

bool PreviewWriter::write()
{
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("cannot create %1").arg(m_folder);
        return false;
    }
    // The && chain skips the remaining sheets once one cannot be saved.
    return save(faces(), QStringLiteral("faces.png")) && save(arrows(), QStringLiteral("arrow.png"))
           && save(icon(), QStringLiteral("icon.png"))
           && save(animation(), QStringLiteral("animation.png"));
}

// Shows each face four ways: raw and on a button at 8 times its size, then on a button at normal
// and at double size.
QImage PreviewWriter::faces() const
{
    // A 16-pixel face at 8 times its size plus a gap of 8 makes 136.
    const int cell = 16 * 8 + 8;
    QImage sheet(FacePainter::Count * cell + 8, 2 * cell + 40, QImage::Format_RGB32);
    sheet.fill(ButtonFace);
    QPainter p(&sheet);
    for (int i = 0; i < FacePainter::Count; ++i) {
        // Faces are numbered from 1.
        const QImage face = FacePainter::face(i + 1);
        p.drawImage(8 + i * cell, 8, enlarged(face, 8));
        p.drawImage(8 + i * cell, 8 + cell, enlarged(onButton(face, 16), 8));
        p.drawImage(8 + i * 24, 2 * cell + 12, onButton(face, 16));
        p.drawImage(200 + i * 40, 2 * cell + 4, enlarged(onButton(face, 16), 2));
    }
    return sheet;
}

QImage PreviewWriter::arrows() const
{
    const QImage strip = ArrowPainter::strip();
    QImage sheet(32 * 8 + 16, 2 * 16 * 8 + 64, QImage::Format_RGB32);
    sheet.fill(ButtonFace);
    QPainter p(&sheet);
    p.drawImage(8, 8, enlarged(strip, 8));
    // Each enlarged strip is 128 pixels high, so the second begins at 8 + 128 + 8 = 144.
    p.drawImage(8, 16 + 128, enlarged(onButton(strip, 16), 8));
    p.drawImage(8, 24 + 256, onButton(strip, 16));
    p.drawImage(64, 24 + 256, enlarged(onButton(strip, 16), 2));
    return sheet;
}

QImage PreviewWriter::icon() const
{
    // A format with alpha keeps the see-through palette entry, so the backdrop shows around the
    // icon.
    const QImage image = IconPainter::icon().convertToFormat(QImage::Format_ARGB32);
    QImage sheet(32 * 8 + 16, 32 * 8 + 56, QImage::Format_RGB32);
    sheet.fill(QColor(60, 110, 160));
    QPainter p(&sheet);
    p.drawImage(8, 8, enlarged(image, 8));
    p.drawImage(8, 32 * 8 + 16, image);
    // The same icon again on white, to judge its edges on a light ground.
    p.fillRect(56, 32 * 8 + 16, 32, 32, Qt::white);
    p.drawImage(56, 32 * 8 + 16, image);
    return sheet;
}

QImage PreviewWriter::animation() const
{
    const int factor = 3;
    const int cellW = LaughAnimation::Width * factor + 8, cellH = LaughAnimation::Height * factor + 8;
    const QList<LaughAnimation::Frame> frames = LaughAnimation::frames();
    // Room for four columns and three rows, which fits the twelve frames.
    QImage sheet(4 * cellW + 8, 3 * cellH + 8, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < frames.size(); ++i) {
        const LaughAnimation::Frame &frame = frames[i];
        // Each cell starts from the bare panel, so it shows one frame alone and not the sum of
        // those before it.
        QImage screen(LaughAnimation::Width, LaughAnimation::Height, QImage::Format_RGB32);
        screen.fill(Panel);
        for (int y = 0; y < frame.rect.height(); ++y) {
            for (int x = 0; x < frame.rect.width(); ++x) {
                const QRgb c = frame.image.pixel(x, y);
                // Black pixels are skipped, whatever their alpha, and let the panel colour
                // through.
                if ((c & 0xffffff) != 0)
                    screen.setPixel(frame.rect.x() + x, frame.rect.y() + y, c);
            }
        }
        // The part of the picture the panel shows ends at row 60.
        for (int x = 0; x < screen.width(); x += 2)
            screen.setPixel(x, 61, qRgb(255, 255, 255));
        // Frame 5 lands in column 1, row 1: x = 8 + 308 = 316, y = 8 + 233 = 241.
        p.drawImage(8 + (i % 4) * cellW, 8 + (i / 4) * cellH, enlarged(screen, factor));
    }
    return sheet;
}
