#include "gifmovie.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

struct Reader
{
    const QByteArray *data;
    qsizetype pos;
};

int readFromBuffer(GifFileType *gif, GifByteType *buffer, int length)
{
    auto *reader = static_cast<Reader *>(gif->UserData);
    const qsizetype count = std::min<qsizetype>(length, reader->data->size() - reader->pos);
    if (count <= 0)
        return 0;
    std::memcpy(buffer, reader->data->constData() + reader->pos, size_t(count));
    reader->pos += count;
    return int(count);
}

struct GifCloser
{
    void operator()(GifFileType *gif) const { DGifCloseFile(gif, nullptr); }
};

const ColorMapObject *mapOf(const GifFileType *gif, int index)
{
    const ColorMapObject *local = gif->SavedImages[index].ImageDesc.ColorMap;
    return local ? local : gif->SColorMap;
}

QRgb rgbOf(const GifColorType &c)
{
    return qRgb(c.Red, c.Green, c.Blue);
}

struct Control
{
    int disposal = DISPOSAL_UNSPECIFIED;
    int delay = 0;
    std::optional<QRgb> keyColour;
};

Control controlOf(GifFileType *gif, int index, const ColorMapObject *map)
{
    Control control;
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, index, &gcb) != GIF_OK)
        return control;
    control.disposal = gcb.DisposalMode;
    control.delay = gcb.DelayTime;
    // The key colour is the colour of the transparency entry, and only when
    // that entry exists; every pixel of that colour is see-through.
    if (gcb.TransparentColor != NO_TRANSPARENT_COLOR && gcb.TransparentColor < map->ColorCount)
        control.keyColour = rgbOf(map->Colors[gcb.TransparentColor]);
    return control;
}

bool frameIsValid(const GifFileType *gif, const SavedImage &image)
{
    const GifImageDesc &d = image.ImageDesc;
    const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0 || !image.RasterBits)
        return false;
    if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0)
        return false;
    if (d.Left + d.Width > gif->SWidth || d.Top + d.Height > gif->SHeight)
        return false;
    const GifByteType *pixels = image.RasterBits;
    const GifByteType *end = pixels + qsizetype(d.Width) * d.Height;
    return std::all_of(pixels, end, [map](GifByteType p) { return p < map->ColorCount; });
}

void fillRect(QImage &canvas, const QRect &r, QRgb colour)
{
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(canvas.scanLine(y));
        std::fill(line + r.left(), line + r.right() + 1, colour);
    }
}

void drawFrame(QImage &canvas, const SavedImage &image, const ColorMapObject *map,
               std::optional<QRgb> keyColour)
{
    const GifImageDesc &d = image.ImageDesc;
    const GifByteType *source = image.RasterBits;
    for (int y = 0; y < d.Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(canvas.scanLine(d.Top + y)) + d.Left;
        for (int x = 0; x < d.Width; ++x) {
            const QRgb colour = rgbOf(map->Colors[*source++]);
            if (colour != keyColour)
                line[x] = colour;
        }
    }
}

QImage withKeyColourCleared(const QImage &canvas, std::optional<QRgb> keyColour)
{
    QImage image = canvas.convertToFormat(QImage::Format_ARGB32);
    if (keyColour) {
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::replace(line, line + image.width(), *keyColour, QRgb(0));
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRect differingRect(const QImage &a, const QImage &b)
{
    int left = a.width(), right = -1, top = a.height(), bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (la[x] != lb[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

int GifMovie::displayTimeForDelay(int delay)
{
    return std::clamp(10 * delay, 50, 10000);
}

// The decoded stream and the canvas between the first frame and the others.
struct GifMovie::Rest
{
    std::unique_ptr<GifFileType, GifCloser> gif;
    QImage canvas;
    QRgb background = 0;
    int next = 0;
};

GifMovie::GifMovie() = default;
GifMovie::~GifMovie() = default;

void GifMovie::clear()
{
    m_frames.clear();
    m_size = QSize();
    m_rest.reset();
}

bool GifMovie::load(const QByteArray &data)
{
    return loadFirstFrame(data) && composeRest();
}

bool GifMovie::loadFirstFrame(const QByteArray &data)
{
    clear();

    Reader reader{&data, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readFromBuffer, &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK)
        return false;
    // The raster is decoded in full; nothing reads the stream any more.
    gif->UserData = nullptr;
    if (gif->ImageCount <= 0 || gif->SWidth <= 0 || gif->SHeight <= 0)
        return false;
    for (int i = 0; i < gif->ImageCount; ++i) {
        if (!frameIsValid(gif.get(), gif->SavedImages[i]))
            return false;
    }

    auto rest = std::make_unique<Rest>();
    rest->canvas = QImage(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
    if (rest->canvas.isNull())
        return false;

    // The canvas starts in the first frame's key colour, so whatever is
    // restored to the background is see-through.
    rest->background = controlOf(gif.get(), 0, mapOf(gif.get(), 0)).keyColour.value_or(qRgb(0, 0, 0));
    rest->canvas.fill(rest->background);

    QList<Frame> frames(gif->ImageCount);
    for (int i = 0; i < gif->ImageCount; ++i)
        frames[i].displayTime = displayTimeForDelay(controlOf(gif.get(), i, mapOf(gif.get(), i)).delay);

    m_frames = std::move(frames);
    m_size = rest->canvas.size();
    rest->gif = std::move(gif);
    m_rest = std::move(rest);
    if (!composeNext()) {
        clear();
        return false;
    }
    return true;
}

bool GifMovie::composeRest()
{
    if (!m_rest)
        return !m_frames.isEmpty();
    while (m_rest->next < m_frames.size()) {
        if (!composeNext()) {
            clear();
            return false;
        }
    }
    m_rest.reset();

    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        const QImage &before = m_frames.at(i == 0 ? m_frames.size() - 1 : i - 1).image;
        m_frames[i].changed = differingRect(before, m_frames.at(i).image);
    }
    return true;
}

bool GifMovie::composeNext()
{
    GifFileType *gif = m_rest->gif.get();
    QImage &canvas = m_rest->canvas;
    const int i = m_rest->next++;
    const SavedImage &image = gif->SavedImages[i];
    const ColorMapObject *map = mapOf(gif, i);
    const Control control = controlOf(gif, i, map);
    const GifImageDesc &d = image.ImageDesc;
    const QRect rect(d.Left, d.Top, d.Width, d.Height);

    const QImage previous = control.disposal == DISPOSE_PREVIOUS ? canvas.copy() : QImage();
    drawFrame(canvas, image, map, control.keyColour);
    m_frames[i].image = withKeyColourCleared(canvas, control.keyColour);
    if (m_frames[i].image.isNull())
        return false;

    if (control.disposal == DISPOSE_BACKGROUND)
        fillRect(canvas, rect, m_rest->background);
    else if (control.disposal == DISPOSE_PREVIOUS)
        canvas = previous;
    return true;
}
