#include "decoder/jpegrowsource.h"

#include "decoder/jpegerrorjump.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

struct ErrorManager {
    JpegErrorJump jump; // first: the pointer libjpeg keeps leads here
    // Set when the data ended before the picture did: the rows handed out until then.
    std::optional<PictureDamage> damage;
};

// Warnings about damaged data do not stop Qt's reader either, and nothing is printed; a file cut
// short (it reads as grey from there on) is noted, with the rows that came from the file.
void noteMessage(j_common_ptr info, int level)
{
    auto *errors = reinterpret_cast<ErrorManager *>(info->err);
    if (level >= 0 || info->err->msg_code != JWRN_JPEG_EOF || errors->damage)
        return;
    const auto *decompress = reinterpret_cast<j_decompress_ptr>(info);
    // A progressive picture has every row once its first scan is read; the rest is detail.
    if (decompress->progressive_mode) {
        errors->damage = PictureDamage{};
        return;
    }
    // The picture is decoded a band of rows (an iMCU row) at a time, and the data ended in the band
    // after the ones done. Colours stored at half height are smoothed with the band below, so the
    // last row of the last whole band is not quite its own.
    const qint64 bandRows = qint64(decompress->max_v_samp_factor) * decompress->min_DCT_scaled_size;
    bool smoothedAcrossBands = false;
    for (int c = 0; c < decompress->num_components; ++c)
        smoothedAcrossBands = smoothedAcrossBands
                              || (decompress->do_fancy_upsampling && decompress->comp_info[c].v_samp_factor < decompress->max_v_samp_factor);
    qint64 rows = qint64(decompress->input_iMCU_row) * bandRows - (smoothedAcrossBands ? 1 : 0);
    // Rows already handed out came from the file in any case.
    rows = std::clamp<qint64>(std::max<qint64>(rows, decompress->output_scanline), 0, decompress->output_height);
    errors->damage = PictureDamage{rows, false};
}

} // namespace

struct JpegRowSource::Decoder {
    ErrorManager errors{};
    jpeg_decompress_struct info{};
    QByteArray bytes;            // the file's bytes
    bool created = false;
    bool started = false;

    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }

    // One libjpeg step; false when libjpeg gave up (see JpegErrorJump::run).
    template <typename Step>
    bool run(Step step)
    {
        return errors.jump.run(step);
    }

    [[noreturn]] void fail() const { errors.jump.fail(); }
};

JpegRowSource::JpegRowSource()
    : m_decoder(std::make_unique<Decoder>())
{
}

JpegRowSource::~JpegRowSource() = default;

std::optional<PictureDamage> JpegRowSource::damage() const { return m_decoder->errors.damage; }

std::optional<PictureDamage> JpegRowSource::damageOfBytes(const QByteArray &bytes)
{
    std::unique_ptr<JpegRowSource> source(new JpegRowSource);
    source->m_decoder->bytes = bytes;
    source = readHeader(std::move(source), true);
    if (!source)
        return std::nullopt;
    Decoder &d = *source->m_decoder;
    jpeg_decompress_struct *info = &d.info;
    if (!d.run([info] { jpeg_start_decompress(info); }))
        return std::nullopt;
    d.started = true;
    std::vector<JSAMPLE> scratch(size_t(info->output_width) * size_t(info->output_components));
    JSAMPROW row = scratch.data();
    while (info->output_scanline < info->output_height && !d.errors.damage) {
        if (!d.run([info, &row] { jpeg_read_scanlines(info, &row, 1); }))
            break;
    }
    return d.errors.damage;
}

std::unique_ptr<JpegRowSource> JpegRowSource::fromBytes(const QByteArray &bytes)
{
    std::unique_ptr<JpegRowSource> source(new JpegRowSource);
    source->m_decoder->bytes = bytes;
    return readHeader(std::move(source), false);
}

std::unique_ptr<JpegRowSource> JpegRowSource::readHeader(std::unique_ptr<JpegRowSource> source, bool anyColours)
{
    Decoder &d = *source->m_decoder;
    unsigned char start[3] = {};
    if (d.bytes.size() >= 3) {
        std::memcpy(start, d.bytes.constData(), 3);
    }
    if (start[0] != 0xFF || start[1] != 0xD8 || start[2] != 0xFF)
        return nullptr;

    d.errors.jump.install(d.info, noteMessage);
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_decompress_struct *info = &d.info;
    const auto *bytes = reinterpret_cast<const unsigned char *>(d.bytes.constData());
    const auto length = static_cast<unsigned long>(d.bytes.size());
    if (!d.run([info, bytes, length] {
            jpeg_mem_src(info, bytes, length);
            jpeg_read_header(info, TRUE);
        }))
        return nullptr;
    if (anyColours)
        return source;
    // CMYK and YCCK pictures take Qt's own conversion; they go through the loader.
    if (!((d.info.num_components == 3 && d.info.jpeg_color_space != JCS_CMYK && d.info.jpeg_color_space != JCS_YCCK)
          || (d.info.num_components == 1 && d.info.jpeg_color_space == JCS_GRAYSCALE)))
        return nullptr;
    // As Qt reads at its default quality: accurate inverse DCT, smooth chroma upsampling (libjpeg's
    // own defaults), straight into blue, green, red.
    d.info.out_color_space = JCS_EXT_BGR;
    return source;
}

QSize JpegRowSource::size() const
{
    return {int(m_decoder->info.image_width), int(m_decoder->info.image_height)};
}

void JpegRowSource::readRow(uchar *bgr)
{
    Decoder &d = *m_decoder;
    jpeg_decompress_struct *info = &d.info;
    if (!d.started) {
        if (!d.run([info] { jpeg_start_decompress(info); }))
            d.fail();
        d.started = true;
    }
    JSAMPROW row = bgr;
    if (!d.run([info, &row] { jpeg_read_scanlines(info, &row, 1); }))
        d.fail();
}
