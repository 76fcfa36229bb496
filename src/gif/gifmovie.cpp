#include "gifmovie.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// Every frame is kept composed over the whole screen. A stream whose frames would take more
// than this is refused, whatever its few bytes claim.
constexpr qint64 MaxFrameBytes = 16 * 1024 * 1024;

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

const ColorMapObject *mapOf(const GifFileType *gif, const SavedImage &image)
{
    return image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
}

const ColorMapObject *mapOf(const GifFileType *gif, int index)
{
    return mapOf(gif, gif->SavedImages[index]);
}

using GifFile = std::unique_ptr<GifFileType, GifCloser>;

GifFile openGif(Reader &reader)
{
    int error = 0;
    return GifFile(DGifOpen(&reader, readFromBuffer, &error));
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

// The frame has colours to draw with and lies on the logical screen.
bool frameIsDrawable(const GifFileType *gif, const SavedImage &image)
{
    const GifImageDesc &d = image.ImageDesc;
    const ColorMapObject *map = mapOf(gif, image);
    if (!map || !map->Colors || map->ColorCount <= 0)
        return false;
    if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0)
        return false;
    return d.Left + d.Width <= gif->SWidth && d.Top + d.Height <= gif->SHeight;
}

// Every pixel names an entry of the frame's colour table.
bool pixelsAreValid(const GifFileType *gif, const SavedImage &image)
{
    const ColorMapObject *map = mapOf(gif, image);
    if (!image.RasterBits)
        return false;
    const GifByteType *pixels = image.RasterBits;
    const GifByteType *end = pixels + qsizetype(image.ImageDesc.Width) * image.ImageDesc.Height;
    return std::all_of(pixels, end, [map](GifByteType p) { return p < map->ColorCount; });
}

bool readRaster(GifFileType *gif, SavedImage &image)
{
    const GifImageDesc &d = image.ImageDesc;
    image.RasterBits = static_cast<GifByteType *>(std::malloc(size_t(d.Width) * size_t(d.Height)));
    if (!image.RasterBits)
        return false;
    if (!d.Interlace)
        return DGifGetLine(gif, image.RasterBits, d.Width * d.Height) == GIF_OK;
    // The rows of an interlaced image come in four passes.
    constexpr int Offsets[] = {0, 4, 2, 1};
    constexpr int Steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = Offsets[pass]; y < d.Height; y += Steps[pass]) {
            if (DGifGetLine(gif, image.RasterBits + qsizetype(y) * d.Width, d.Width) != GIF_OK)
                return false;
        }
    }
    return true;
}

// Where a frame's bytes lie in the stream: its descriptor, just after the separator, and its
// pixels, from the code size to the end of the last block.
struct FrameBytes
{
    qsizetype descriptor = 0;
    qsizetype pixels = 0;
    qsizetype end = 0;
};

// The signature and screen descriptor take a stream's first 13 bytes, the screen's flags at 10;
// a frame's descriptor takes 9, its flags last. The top bit of either flags a colour table.
constexpr qsizetype ScreenEnd = 13;
constexpr qsizetype ScreenFlags = 10;
constexpr qsizetype DescriptorSize = 9;
constexpr char ColourTableFlag = char(0x80);

bool skipPixels(GifFileType *gif)
{
    int codeSize = 0;
    GifByteType *block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK)
        return false;
    while (block) {
        if (DGifGetCodeNext(gif, &block) != GIF_OK)
            return false;
    }
    return true;
}

// Reads the whole stream record by record, as DGifSlurp() does, but passes over the pixels,
// noting where each frame's lie for decoding when the frame is composed. A frame that is off the
// screen, has no colours or would take the composed frames past their bound refuses the stream
// at its descriptor, before anything is allocated for its pixels.
bool readStructure(GifFileType *gif, QList<FrameBytes> &bytes)
{
    if (gif->SWidth <= 0 || gif->SHeight <= 0)
        return false;
    const qint64 screenBytes = qint64(gif->SWidth) * gif->SHeight * qint64(sizeof(QRgb));
    const Reader &reader = *static_cast<const Reader *>(gif->UserData);
    GifRecordType type;
    do {
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            FrameBytes where;
            where.descriptor = reader.pos;
            if (DGifGetImageDesc(gif) != GIF_OK)
                return false;
            SavedImage &image = gif->SavedImages[gif->ImageCount - 1];
            if (screenBytes * gif->ImageCount > MaxFrameBytes || !frameIsDrawable(gif, image))
                return false;
            const ColorMapObject *ownMap = image.ImageDesc.ColorMap;
            where.pixels = where.descriptor + DescriptorSize + (ownMap ? 3 * qsizetype(ownMap->ColorCount) : 0);
            if (!skipPixels(gif))
                return false;
            where.end = reader.pos;
            bytes.append(where);
            // The extensions read since the last frame belong to this one.
            image.ExtensionBlocks = gif->ExtensionBlocks;
            image.ExtensionBlockCount = gif->ExtensionBlockCount;
            gif->ExtensionBlocks = nullptr;
            gif->ExtensionBlockCount = 0;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int function = 0;
            GifByteType *data = nullptr;
            if (DGifGetExtension(gif, &function, &data) != GIF_OK)
                return false;
            while (data) {
                if (GifAddExtensionBlock(&gif->ExtensionBlockCount, &gif->ExtensionBlocks, function, data[0],
                                         &data[1]) != GIF_OK)
                    return false;
                function = CONTINUE_EXT_FUNC_CODE;
                if (DGifGetExtensionNext(gif, &data) != GIF_OK)
                    return false;
            }
        }
    } while (type != TERMINATE_RECORD_TYPE);
    return gif->ImageCount > 0;
}

// giflib decodes pixels only as it reads a stream, so a frame is decoded from a stream of its
// own: the screen and the frame's descriptor, both without their colour tables, which decoding
// does not use, then the frame's pixels.
QByteArray frameStream(const QByteArray &data, const FrameBytes &where)
{
    QByteArray stream;
    stream.reserve(ScreenEnd + 1 + DescriptorSize + (where.end - where.pixels) + 1);
    stream.append(data.first(ScreenEnd));
    stream[ScreenFlags] = char(stream[ScreenFlags] & ~ColourTableFlag);
    stream.append(',');
    stream.append(data.sliced(where.descriptor, DescriptorSize));
    stream.back() = char(stream.back() & ~ColourTableFlag);
    stream.append(data.sliced(where.pixels, where.end - where.pixels));
    stream.append(';');
    return stream;
}

// Decodes the pixels of the frame whose structure is image and whose bytes lie where.
bool decodePixels(const QByteArray &data, const FrameBytes &where, SavedImage &image)
{
    const QByteArray stream = frameStream(data, where);
    Reader reader{&stream, 0};
    GifFile gif = openGif(reader);
    GifRecordType type;
    return gif && DGifGetRecordType(gif.get(), &type) == GIF_OK && type == IMAGE_DESC_RECORD_TYPE
        && DGifGetImageDesc(gif.get()) == GIF_OK && readRaster(gif.get(), image);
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

// The canvas's pixels are opaque, so premultiplying leaves them as they are; the key colour's
// become fully transparent, which premultiplied is 0.
QImage withKeyColourCleared(const QImage &canvas, std::optional<QRgb> keyColour)
{
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    for (int y = 0; y < image.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (keyColour)
            std::replace_copy(from, from + image.width(), to, *keyColour | 0xff000000u, QRgb(0));
        else
            std::copy(from, from + image.width(), to);
    }
    return image;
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

// What composing the frames not composed yet needs: the stream, its structure as read once, and
// the canvas as the last composed frame's disposal left it.
struct GifMovie::Rest
{
    QByteArray data;
    GifFile gif;
    QList<FrameBytes> bytes;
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

bool GifMovie::loadFirstFrame(const QByteArray &data)
{
    clear();

    auto rest = std::make_unique<Rest>();
    Reader reader{&data, 0};
    GifFile gif = openGif(reader);
    if (!gif || !readStructure(gif.get(), rest->bytes))
        return false;
    // Nothing more is read through this handle.
    gif->UserData = nullptr;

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
    rest->data = data;
    rest->gif = std::move(gif);
    m_rest = std::move(rest);
    return composeThrough(0);
}

bool GifMovie::composeThrough(int index)
{
    if (!m_rest)
        return !m_frames.isEmpty();
    const int last = std::min(index, frameCount() - 1);
    while (m_rest->next <= last) {
        if (!composeNext()) {
            clear();
            return false;
        }
    }
    if (m_rest->next < frameCount())
        return true;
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
    SavedImage &image = gif->SavedImages[i];
    if (!decodePixels(m_rest->data, m_rest->bytes.at(i), image) || !pixelsAreValid(gif, image))
        return false;
    const ColorMapObject *map = mapOf(gif, i);
    const Control control = controlOf(gif, i, map);
    const GifImageDesc &d = image.ImageDesc;
    const QRect rect(d.Left, d.Top, d.Width, d.Height);

    const QImage previous = control.disposal == DISPOSE_PREVIOUS ? canvas.copy() : QImage();
    drawFrame(canvas, image, map, control.keyColour);
    // The pixels are on the canvas: they are not needed again.
    std::free(image.RasterBits);
    image.RasterBits = nullptr;
    m_frames[i].image = withKeyColourCleared(canvas, control.keyColour);
    if (m_frames[i].image.isNull())
        return false;

    if (control.disposal == DISPOSE_BACKGROUND)
        fillRect(canvas, rect, m_rest->background);
    else if (control.disposal == DISPOSE_PREVIOUS)
        canvas = previous;
    return true;
}
