// The JPEG row reader where it meets outside bytes: whatever the header says, a picture the size
// policy takes is read row by row to its end or refused with a reason, and no row is written past
// its width. Input: a JPEG file.

#include "decoder/jpegrowsource.h"
#include "compositing/picturesizepolicy.h"
#include "fuzzcheck.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::unique_ptr<JpegRowSource> rows = JpegRowSource::fromBytes(bytes);
    if (!rows)
        return 0;
    const QSize picture = rows->size();
    // The loader refuses what the policy refuses before any row is read; a fuzzer's input stays
    // small besides, so that a run is about the reader and not about memory.
    if (!PictureSizeProblem(picture.width(), picture.height()).isEmpty() || qint64(picture.width()) * picture.height() > 4'000'000)
        return 0;
    // One guard byte after the row shows a write past its end.
    std::vector<uchar> row(3 * size_t(picture.width()) + 1, 0xA5);
    try {
        for (int y = 0; y < picture.height(); ++y) {
            rows->readRow(row.data());
            FUZZ_CHECK(row.back() == 0xA5);
        }
    } catch (const std::runtime_error &error) {
        FUZZ_CHECK(*error.what() != '\0');
    }
    return 0;
}
