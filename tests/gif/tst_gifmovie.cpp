#include "gifmovie.h"
#include "gifwriter.h"

#include <QTest>

#include <atomic>
#include <cstddef>

namespace {

// The largest single allocation the process asked for since it was last set to 0: a refused
// stream must not have had room made for what its few bytes claim.
std::atomic<size_t> largestAllocation{0};

void noteAllocation(size_t size)
{
    size_t seen = largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define GLIMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIMO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef GLIMO_ADDRESS_SANITIZER
// The sanitizer's allocator tells its hooks of every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(const volatile void *, size_t),
                                                         void (*free)(const volatile void *));
namespace {
bool watchAllocations()
{
    // Both hooks must be given.
    return __sanitizer_install_malloc_and_free_hooks(
               [](const volatile void *, size_t size) { noteAllocation(size); }, [](const volatile void *) {})
        != 0;
}
} // namespace
#else
// Every allocation of the process, giflib's included, comes through these and on to the C
// library's own allocator.
extern "C" {
void *__libc_malloc(size_t size) noexcept;
void *__libc_calloc(size_t count, size_t size) noexcept;
void *__libc_realloc(void *pointer, size_t size) noexcept;

void *malloc(size_t size) noexcept
{
    noteAllocation(size);
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size) noexcept
{
    noteAllocation(size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size);
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size) noexcept
{
    noteAllocation(size);
    return __libc_realloc(pointer, size);
}
}
namespace {
bool watchAllocations()
{
    return true;
}
} // namespace
#endif

namespace {

const QRgb Black = qRgb(0, 0, 0);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb Clear = 0;

// Palette used unless a case says otherwise: 0 black, 1 red, 2 green, 3 blue.
const QList<QRgb> Palette{Black, Red, Green, Blue};

QRgb pixelAt(const GifMovie &movie, int frame, int x, int y)
{
    const QRgb p = movie.frame(frame).pixel(x, y);
    return qAlpha(p) == 0 ? Clear : p;
}

// The whole stream, every frame composed, as the panel has it once it has advanced.
bool loadWhole(GifMovie &movie, const QByteArray &data)
{
    return movie.loadFirstFrame(data) && movie.composeThrough(movie.frameCount() - 1);
}

} // namespace

class TestGifMovie : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void disposal_data();
    void disposal();
    void keyColour_data();
    void keyColour();
    void displayTime_data();
    void displayTime();
    void changedRects();
    void interlacedRows();
    void framesKeepTheScreenSize();
    void badStreamsLeaveNothing_data();
    void badStreamsLeaveNothing();
    void composedFramesAreBounded();
    void everyTruncationIsRejected();
    void corruptBytesAreSurvived();
    void firstFrameBeforeTheRest();
    void faultInALaterFrameFoundWhenComposing();
};

void TestGifMovie::initTestCase()
{
    QVERIFY(watchAllocations());
}

// Frame 1 paints the whole 4 x 2 screen red, frame 2 paints its left half
// blue with the disposal under test, frame 3 one green pixel at the far right.
// What frame 3 shows at the left is what frame 2's disposal left behind.
void TestGifMovie::disposal_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QRgb>("left");

    QTest::newRow("unspecified") << 0 << Blue;
    QTest::newRow("keep") << 1 << Blue;
    QTest::newRow("restore to background") << 2 << Clear;
    QTest::newRow("restore to previous") << 3 << Red;
}

void TestGifMovie::disposal()
{
    QFETCH(int, method);
    QFETCH(QRgb, left);

    GifFrame first = solidFrame({0, 0, 4, 2}, 1);
    first.transparentIndex = 0;
    GifFrame second = solidFrame({0, 0, 2, 2}, 3);
    second.transparentIndex = 0;
    second.disposal = method;
    GifFrame third = solidFrame({3, 1, 1, 1}, 2);
    third.transparentIndex = 0;

    GifMovie movie;
    QVERIFY(loadWhole(movie, writeGif({4, 2}, Palette, {first, second, third})));
    QCOMPARE(movie.frameCount(), 3);

    QCOMPARE(pixelAt(movie, 1, 0, 0), Blue);
    QCOMPARE(pixelAt(movie, 1, 3, 0), Red);
    QCOMPARE(pixelAt(movie, 2, 0, 0), left);
    QCOMPARE(pixelAt(movie, 2, 1, 1), left);
    QCOMPARE(pixelAt(movie, 2, 2, 0), Red);
    QCOMPARE(pixelAt(movie, 2, 3, 1), Green);
}

// One 4 x 1 frame with pixels of palette entries 0, 1, 2, 3.
void TestGifMovie::keyColour_data()
{
    QTest::addColumn<QList<QRgb>>("palette");
    QTest::addColumn<int>("transparentIndex");
    QTest::addColumn<QList<QRgb>>("shown");

    QTest::newRow("key colour black") << Palette << 0 << QList<QRgb>{Clear, Red, Green, Blue};
    QTest::newRow("no transparency flag") << Palette << -1 << QList<QRgb>{Black, Red, Green, Blue};
    QTest::newRow("index outside the table") << Palette << 9 << QList<QRgb>{Black, Red, Green, Blue};
    QTest::newRow("two entries of the key colour")
        << QList<QRgb>{Black, Red, Green, Black} << 3 << QList<QRgb>{Clear, Red, Green, Clear};
    QTest::newRow("key colour by entry 2") << Palette << 2 << QList<QRgb>{Black, Red, Clear, Blue};
}

void TestGifMovie::keyColour()
{
    QFETCH(QList<QRgb>, palette);
    QFETCH(int, transparentIndex);
    QFETCH(QList<QRgb>, shown);

    GifFrame frame;
    frame.rect = {0, 0, 4, 1};
    frame.pixels = {0, 1, 2, 3};
    frame.transparentIndex = transparentIndex;

    GifMovie movie;
    QVERIFY(loadWhole(movie, writeGif({4, 1}, palette, {frame})));
    for (int x = 0; x < 4; ++x)
        QCOMPARE(pixelAt(movie, 0, x, 0), shown.at(x));
}

void TestGifMovie::displayTime_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("milliseconds");

    QTest::newRow("0") << 0 << 50;
    QTest::newRow("4") << 4 << 50;
    QTest::newRow("5") << 5 << 50;
    QTest::newRow("11") << 11 << 110;
    QTest::newRow("25") << 25 << 250;
    QTest::newRow("1000") << 1000 << 10000;
    QTest::newRow("1001") << 1001 << 10000;
    QTest::newRow("2000") << 2000 << 10000;
}

void TestGifMovie::displayTime()
{
    QFETCH(int, delay);
    QFETCH(int, milliseconds);

    GifFrame frame = solidFrame({0, 0, 1, 1}, 1);
    frame.delay = delay;
    GifFrame withoutControl = solidFrame({0, 0, 1, 1}, 1);
    withoutControl.control = false;

    GifMovie movie;
    QVERIFY(loadWhole(movie, writeGif({1, 1}, Palette, {frame, withoutControl})));
    QCOMPARE(movie.displayTime(0), milliseconds);
    QCOMPARE(movie.displayTime(1), 50);
}

// Frame 1 fills the 6 x 4 screen red; frame 2 (kept) adds a green 2 x 1
// run; frame 3 turns one of its pixels blue.
void TestGifMovie::changedRects()
{
    GifFrame first = solidFrame({0, 0, 6, 4}, 1);
    GifFrame second = solidFrame({2, 1, 2, 1}, 2);
    GifFrame third = solidFrame({3, 1, 1, 1}, 3);
    GifFrame same = solidFrame({3, 1, 1, 1}, 3);

    GifMovie movie;
    QVERIFY(loadWhole(movie, writeGif({6, 4}, Palette, {first, second, third, same})));
    QCOMPARE(movie.changedRect(1), QRect(2, 1, 2, 1));
    QCOMPARE(movie.changedRect(2), QRect(3, 1, 1, 1));
    QCOMPARE(movie.changedRect(3), QRect());
    // Back to the first frame from the last.
    QCOMPARE(movie.changedRect(0), QRect(2, 1, 2, 1));
}

void TestGifMovie::interlacedRows()
{
    const int height = 11;
    GifFrame frame;
    frame.rect = {0, 0, 1, height};
    frame.interlaced = true;
    for (int y = 0; y < height; ++y)
        frame.pixels.append(y % 4);

    GifMovie movie;
    QVERIFY(loadWhole(movie, writeGif({1, height}, Palette, {frame})));
    for (int y = 0; y < height; ++y)
        QCOMPARE(movie.frame(0).pixel(0, y), Palette.at(y % 4));
}

// Every frame is composed on the whole logical screen, which starts out in
// the first frame's key colour.
void TestGifMovie::framesKeepTheScreenSize()
{
    GifFrame first = solidFrame({1, 1, 2, 2}, 1);
    first.transparentIndex = 0;
    GifFrame second = solidFrame({0, 0, 1, 1}, 2);

    GifMovie movie;
    QVERIFY(loadWhole(movie, writeGif({5, 4}, Palette, {first, second})));
    QCOMPARE(movie.size(), QSize(5, 4));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(movie.frame(i).size(), QSize(5, 4));
    QCOMPARE(pixelAt(movie, 0, 0, 0), Clear);
    QCOMPARE(pixelAt(movie, 0, 1, 1), Red);
    // The second frame has no key colour: the screen's key-colour pixels show.
    QCOMPARE(pixelAt(movie, 1, 4, 3), Black);
    QCOMPARE(pixelAt(movie, 1, 0, 0), Green);
}

void TestGifMovie::badStreamsLeaveNothing_data()
{
    QTest::addColumn<QByteArray>("stream");

    const QByteArray good = writeGif({4, 4}, Palette, {solidFrame({0, 0, 4, 4}, 1)});

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a GIF") << QByteArray("PNG and more, not a picture at all");
    QTest::newRow("no frames") << writeGif({4, 4}, Palette, {});
    QTest::newRow("frame outside the screen")
        << writeGif({4, 4}, Palette, {solidFrame({0, 0, 4, 4}, 1), solidFrame({2, 2, 4, 4}, 1)});
    QTest::newRow("frame wider than the screen") << writeGif({4, 4}, Palette, {solidFrame({0, 0, 5, 1}, 1)});

    // An eight-entry table cut down to four after encoding: pixel 7 then
    // names no entry.
    QByteArray shortTable = writeGif({1, 1}, {Black, Red, Green, Blue, Black, Black, Black, Red},
                                     {solidFrame({0, 0, 1, 1}, 7)});
    shortTable[10] = char((shortTable[10] & ~0x07) | 0x01);
    shortTable.remove(13 + 4 * 3, 4 * 3);
    QTest::newRow("pixel outside the table") << shortTable;

    QByteArray noTable = good;
    noTable[10] = char(noTable[10] & ~0x80);
    noTable.remove(13, 4 * 3);
    QTest::newRow("no colour table") << noTable;

    QByteArray zeroScreen = good;
    zeroScreen[6] = zeroScreen[7] = 0;
    QTest::newRow("zero-sized screen") << zeroScreen;

    // A few bytes that would take 16 GiB a frame once composed.
    QTest::newRow("largest screen") << writeGif({65535, 65535}, Palette, {solidFrame({0, 0, 1, 1}, 1)});

    // A 1 x 1 screen without colours and a frame of 65535 x 32767 pixels, 2 GiB of them.
    QTest::newRow("frame far larger than the screen")
        << QByteArray::fromHex("474946383961 0100 0100 000000"
                               "2c 0000 0000 ffff ff7f 00"
                               "02 024c01 00 3b");
}

// Frames are kept composed over the whole screen, 16 MiB of them at most.
void TestGifMovie::composedFramesAreBounded()
{
    GifMovie movie;
    QVERIFY(loadWhole(movie, writeGif({1024, 1024}, Palette, QList<GifFrame>(4, solidFrame({0, 0, 1, 1}, 1)))));
    QCOMPARE(movie.frameCount(), 4);
    QVERIFY(!loadWhole(movie, writeGif({1024, 1024}, Palette, QList<GifFrame>(5, solidFrame({0, 0, 1, 1}, 1)))));
    QVERIFY(movie.isEmpty());
}

void TestGifMovie::badStreamsLeaveNothing()
{
    QFETCH(QByteArray, stream);

    GifMovie movie;
    QVERIFY(loadWhole(movie, writeGif({1, 1}, Palette, {solidFrame({0, 0, 1, 1}, 1)})));
    largestAllocation = 0;
    QVERIFY(!loadWhole(movie, stream));
    const size_t largest = largestAllocation;
    QVERIFY2(largest < 1024 * 1024, qPrintable(QStringLiteral("%1 bytes asked for at once").arg(largest)));
    QVERIFY(movie.isEmpty());
    QCOMPARE(movie.frameCount(), 0);
    QVERIFY(movie.frame(0).isNull());
}

void TestGifMovie::everyTruncationIsRejected()
{
    GifFrame first = solidFrame({0, 0, 6, 5}, 1);
    first.transparentIndex = 0;
    first.disposal = 2;
    GifFrame second = solidFrame({1, 1, 4, 3}, 2);
    second.interlaced = true;
    const QByteArray stream = writeGif({6, 5}, Palette, {first, second});

    GifMovie movie;
    QVERIFY(loadWhole(movie, stream));
    for (qsizetype length = 0; length < stream.size(); ++length) {
        QVERIFY2(!loadWhole(movie, stream.left(length)), qPrintable(QString::number(length)));
        QVERIFY(movie.isEmpty());
    }
}

// Each byte in turn overwritten with a few values: the stream loads whole
// or not at all.
void TestGifMovie::corruptBytesAreSurvived()
{
    GifFrame first = solidFrame({0, 0, 6, 5}, 1);
    first.transparentIndex = 0;
    first.disposal = 3;
    GifFrame second;
    second.rect = {1, 1, 4, 3};
    second.interlaced = true;
    for (int i = 0; i < 12; ++i)
        second.pixels.append(i % 4);
    const QByteArray stream = writeGif({6, 5}, Palette, {first, second});

    GifMovie movie;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        for (char value : {'\x00', '\x01', '\x3b', '\x7f', '\xff'}) {
            QByteArray corrupt = stream;
            corrupt[i] = value;
            if (!loadWhole(movie, corrupt)) {
                QVERIFY(movie.isEmpty());
                continue;
            }
            QVERIFY(movie.frameCount() > 0);
            for (int f = 0; f < movie.frameCount(); ++f)
                QCOMPARE(movie.frame(f).size(), movie.size());
        }
    }
}

// The first frame alone comes out as a full load shows it; the count, size and display times
// are known at once, a cut stream is refused at once, and composing the rest, in steps, gives the
// same movie as a full load.
void TestGifMovie::firstFrameBeforeTheRest()
{
    GifFrame first = solidFrame({0, 0, 6, 5}, 1);
    first.transparentIndex = 0;
    first.disposal = 2;
    first.interlaced = true;
    GifFrame second = solidFrame({1, 1, 4, 3}, 2);
    second.disposal = 3;
    second.delay = 25;
    GifFrame third = solidFrame({0, 0, 2, 2}, 3);
    const QByteArray stream = writeGif({6, 5}, Palette, {first, second, third});

    GifMovie whole;
    QVERIFY(loadWhole(whole, stream));
    GifMovie movie;
    QVERIFY(movie.loadFirstFrame(stream));
    QVERIFY(movie.frame(2).isNull());
    QCOMPARE(movie.frameCount(), 3);
    QCOMPARE(movie.size(), QSize(6, 5));
    for (int f = 0; f < 3; ++f)
        QCOMPARE(movie.displayTime(f), whole.displayTime(f));
    QCOMPARE(movie.frame(0), whole.frame(0));
    QVERIFY(movie.frame(1).isNull());

    QVERIFY(movie.composeThrough(1));
    QVERIFY(movie.frame(2).isNull());
    QCOMPARE(movie.frame(1), whole.frame(1));
    QVERIFY(movie.frame(2).isNull());

    QVERIFY(movie.composeThrough(2));
    for (int f = 0; f < 3; ++f) {
        QCOMPARE(movie.frame(f), whole.frame(f));
        QCOMPARE(movie.changedRect(f), whole.changedRect(f));
    }

    for (qsizetype length = 0; length < stream.size(); ++length)
        QVERIFY2(!movie.loadFirstFrame(stream.left(length)), qPrintable(QString::number(length)));
}

// Pixels naming no colour are only seen once a frame is decoded: for a later frame that is when
// the rest is composed, which then leaves the movie empty.
void TestGifMovie::faultInALaterFrameFoundWhenComposing()
{
    QByteArray stream = writeGif({1, 1}, {Black, Red, Green, Blue, Black, Black, Black, Red},
                                 {solidFrame({0, 0, 1, 1}, 1), solidFrame({0, 0, 1, 1}, 7)});
    stream[10] = char((stream[10] & ~0x07) | 0x01);
    stream.remove(13 + 4 * 3, 4 * 3);

    GifMovie movie;
    QVERIFY(movie.loadFirstFrame(stream));
    QCOMPARE(movie.frameCount(), 2);
    QCOMPARE(pixelAt(movie, 0, 0, 0), Red);
    QVERIFY(!movie.composeThrough(1));
    QVERIFY(movie.isEmpty());
    QVERIFY(!loadWhole(movie, stream));
}

QTEST_APPLESS_MAIN(TestGifMovie)
#include "tst_gifmovie.moc"
