// Times the blend kernel against the memory floor of the same job in one run, and prints how far
// each path is from that floor. Run with: tools/bench kernel
#include "compositing/blendkernel.h"
#include "compositing/blendkernelisa.h"
#include "compositing/blendkernelreference.h"

#include "benchreporter.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Each size's name() has the form "715x715" or "3840x2160". It is both the suffix of every
// benchmark name and the key used to find results in the reporter afterwards.
struct Size {
    int width, height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// Wraps the QImage's own pixels as a 24-bit BGR view without copying. It passes bytesPerLine as
// the stride because QImage pads each row to 4 bytes. For example, a 715-pixel row holds 2145
// bytes of pixels but takes 2148.
BitmapView viewOf(QImage &image)
{
    return {image.bits(), image.bytesPerLine(), image.width(), image.height(), PixelFormat::Bgr24};
}

// Fills the pixel bytes from a linear congruential generator, one byte per step from its top 8
// bits. A fixed seed gives the same picture on every run, and different seeds give base and
// overlay different contents. Row padding is left untouched.
QImage noiseImage(Size size, unsigned seed)
{
    QImage image(size.width, size.height, QImage::Format_BGR888);
    unsigned state = seed;
    for (int r = 0; r < image.height(); ++r) {
        uchar *row = image.scanLine(r);
        for (int i = 0; i < 3 * image.width(); ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = uchar(state >> 24);
        }
    }
    return image;
}

// The floor: the least work with the blend's memory traffic, reading base and overlay and writing
// the base, row by row over the same bytes, as wide as the processor allows.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void floorRowAvx2(uchar *base, const uchar *overlay, qsizetype bytes)
{
    qsizetype i = 0;
    // Each step XORs 32 bytes, so it reads both rows and writes the base, which is the blend's
    // traffic with almost no arithmetic. For 2145 bytes that is 67 steps (2144 bytes), and the
    // loop below XORs the single byte left over.
    for (; i + 32 <= bytes; i += 32) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + i));
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(overlay + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(base + i), _mm256_xor_si256(b, o));
    }
    for (; i < bytes; ++i)
        base[i] ^= overlay[i];
}

// The same floor 16 bytes at a time. It needs no CPU check because SSE2 is part of every x86-64
// processor.
void floorRowSse2(uchar *base, const uchar *overlay, qsizetype bytes)
{
    qsizetype i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base + i));
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i *>(overlay + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(base + i), _mm_xor_si128(b, o));
    }
    for (; i < bytes; ++i)
        base[i] ^= overlay[i];
}

using FloorRow = void (*)(uchar *, const uchar *, qsizetype);
// The wider row is chosen once, when the program starts, from the processor's reported features.
const FloorRow floorRow = __builtin_cpu_supports("avx2") ? floorRowAvx2 : floorRowSse2;
#else
void floorRow(uchar *base, const uchar *overlay, qsizetype bytes)
{
    for (qsizetype i = 0; i < bytes; ++i)
        base[i] ^= overlay[i];
}
#endif

using BlendFunction = bool (*)(const BitmapView &, const BitmapView &, int, int, int);
using Pass = std::function<void(QImage &base, QImage &overlay)>;

// Both pictures are made before the loop, so making them is not timed. The base is changed in
// place, so each iteration works on the previous one's result. DoNotOptimize and ClobberMemory
// keep the writes from being dropped.
void runPass(benchmark::State &state, Size size, const Pass &pass)
{
    QImage base = noiseImage(size, 1);
    QImage overlay = noiseImage(size, 2);
    for (auto _ : state) {
        pass(base, overlay);
        benchmark::DoNotOptimize(base.bits());
        benchmark::ClobberMemory();
    }
    // Bytes the job has to move: base and overlay read, base written.
    state.SetBytesProcessed(state.iterations() * 3 * base.sizeInBytes());
}

// Every iteration blends the whole overlay at offset (0, 0) with the same last argument, 125.
Pass blendPass(BlendFunction blend)
{
    return [blend](QImage &base, QImage &overlay) { blend(viewOf(base), viewOf(overlay), 0, 0, 125); };
}

// Gives a blend forced onto one instruction set the same signature as BlendBitmap24, so blendPass
// can time it alike.
template<BlendIsa isa>
bool pinned(const BitmapView &base, const BitmapView &overlay, int x, int y, int t)
{
    return blendBitmap24Using(isa, base, overlay, x, y, t);
}

// An overlay alpha of every value in noise, each pixel's alpha in its three bytes.
QImage noiseAlpha(const QImage &overlay)
{
    // Seed 3 keeps the alpha apart from base (seed 1) and overlay (seed 2). Copying byte 0 into
    // bytes 1 and 2 gives each pixel one weight across its three channels.
    QImage alpha = noiseImage({overlay.width(), overlay.height()}, 3);
    for (int r = 0; r < alpha.height(); ++r) {
        uchar *row = alpha.scanLine(r);
        for (int c = 0; c < alpha.width(); ++c)
            row[3 * c + 1] = row[3 * c + 2] = row[3 * c];
    }
    return alpha;
}

using KeepAlphaFunction = bool (*)(const BitmapView &, const BitmapView &, const BitmapView &, int, int, int);

// The blend with the overlay's transparency kept; the alpha is made once per overlay size.
Pass keepAlphaPass(KeepAlphaFunction blend)
{
    // The cache is shared by every copy of the returned function. It is rebuilt only when a call
    // sees a new overlay size, for example when moving from 715x715 to 3840x2160.
    auto alpha = std::make_shared<QImage>();
    return [blend, alpha](QImage &base, QImage &overlay) {
        if (alpha->size() != overlay.size())
            *alpha = noiseAlpha(overlay);
        blend(viewOf(base), viewOf(overlay), viewOf(*alpha), 0, 0, 125);
    };
}

// The transparency-keeping blend forced onto one instruction set, with the KeepAlphaFunction
// signature.
template<BlendIsa isa>
bool pinnedKeepingAlpha(const BitmapView &base, const BitmapView &overlay, const BitmapView &alpha, int x, int y, int t)
{
    return blendBitmap24KeepAlphaUsing(isa, base, overlay, alpha, x, y, t);
}

} // namespace

int main(int argc, char **argv)
{
    const Size sizes[] = {{715, 715}, {3840, 2160}};
    struct Path {
        std::string name;
        Pass pass;
        bool available;
    };
    // Paths whose instruction set the processor lacks are never registered. Their lines are then
    // missing from both summaries below rather than failing.
    const std::vector<Path> paths = {
        {"Floor", [](QImage &base, QImage &overlay) {
             // Only 3 × width bytes are touched per row, the same bytes the blend covers, so the
             // padding is not counted in the floor.
             const qsizetype bytes = 3 * qsizetype(base.width());
             for (int r = 0; r < base.height(); ++r)
                 floorRow(base.scanLine(r), overlay.constScanLine(r), bytes);
         }, true},
        {"Copy", [](QImage &base, QImage &overlay) {
             // Reads only the overlay and writes the base. That is one stream fewer than the
             // floor, so it shows what the base read costs.
             const qsizetype bytes = 3 * qsizetype(base.width());
             for (int r = 0; r < base.height(); ++r)
                 std::memcpy(base.scanLine(r), overlay.constScanLine(r), bytes);
         }, true},
        {"Shipped", blendPass(BlendBitmap24), true},
        {"Avx2", blendPass(pinned<BlendIsa::Avx2>), blendIsaAvailable(BlendIsa::Avx2)},
        {"Sse2", blendPass(pinned<BlendIsa::Sse2>), blendIsaAvailable(BlendIsa::Sse2)},
        {"Portable", blendPass(pinned<BlendIsa::Portable>), true},
        {"Reference", blendPass(BlendBitmap24Reference), true},
        {"KeepAlpha", keepAlphaPass(BlendBitmap24KeepAlpha), true},
        {"KeepAlphaAvx2", keepAlphaPass(pinnedKeepingAlpha<BlendIsa::Avx2>), blendIsaAvailable(BlendIsa::Avx2)},
        {"KeepAlphaSse2", keepAlphaPass(pinnedKeepingAlpha<BlendIsa::Sse2>), blendIsaAvailable(BlendIsa::Sse2)},
        {"KeepAlphaPortable", keepAlphaPass(pinnedKeepingAlpha<BlendIsa::Portable>), true},
    };
    // Registers every available path at every size, named "Path/WxH", for example
    // "Avx2/3840x2160". These are the names the summaries look up.
    for (const Size &size : sizes)
        for (const Path &path : paths)
            if (path.available)
                benchmark::RegisterBenchmark((path.name + "/" + size.name()).c_str(),
                                             [size, pass = path.pass](benchmark::State &state) { runPass(state, size, pass); })
                    ->Unit(benchmark::kMicrosecond);

    // CPU time is used so that other load on the machine sways the ratios less than wall time
    // would.
    BestTimeReporter reporter(BestTimeReporter::Clock::Cpu);
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    // Floor: read base and overlay, write base. Copy: read overlay, write base (one stream less).
    std::printf("\nCPU time relative to the floor of the same size (lower is better):\n");
    for (const Size &size : sizes) {
        const auto &seconds = reporter.seconds();
        // A size whose floor did not run, for instance when it was filtered out on the command
        // line, has nothing to be relative to and is skipped.
        const auto floor = seconds.find("Floor/" + size.name());
        if (floor == seconds.end())
            continue;
        std::printf("  %s\n", size.name().c_str());
        for (const Path &path : paths) {
            const auto it = seconds.find(path.name + "/" + size.name());
            if (it != seconds.end())
                std::printf("    %-17s %10.1f us  %6.2fx\n", path.name.c_str(), it->second * 1e6, it->second / floor->second);
        }
    }

    // The overlay's transparency kept (a third picture to read, a weight per byte) against the
    // same path without it.
    std::printf("\nCPU time with the overlay's transparency kept, relative to without (lower is better):\n");
    // Each transparency-keeping path is paired with the plain path on the same instruction set, so
    // the ratio isolates the cost of the alpha.
    const std::pair<const char *, const char *> pairs[] = {
        {"KeepAlpha", "Shipped"}, {"KeepAlphaAvx2", "Avx2"}, {"KeepAlphaSse2", "Sse2"}, {"KeepAlphaPortable", "Portable"}};
    for (const Size &size : sizes) {
        std::printf("  %s\n", size.name().c_str());
        for (const auto &[kept, plain] : pairs) {
            const double on = reporter.secondsOf(std::string(kept) + "/" + size.name());
            const double off = reporter.secondsOf(std::string(plain) + "/" + size.name());
            // A pair is printed only when both of its times are positive.
            if (on > 0 && off > 0)
                std::printf("    %-17s %10.1f us  %6.2fx %s\n", kept, on * 1e6, on / off, plain);
        }
    }
    return 0;
}
