#include "video/webpanimationcheck.h"

#include "base/translate.h"
#include "video/animationbytes.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

namespace {

// Whether a frame's bitstream starts as a picture of the frame's size.
bool frameHeaderFits(const WebPIterator &frame)
{
    WebPBitstreamFeatures features;
    return WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features) == VP8_STATUS_OK
           && features.width == frame.width && features.height == frame.height;
}

bool frameDecodes(const WebPIterator &frame)
{
    int width = 0;
    int height = 0;
    const std::unique_ptr<uint8_t, decltype(&WebPFree)> pixels(
        WebPDecodeBGRA(frame.fragment.bytes, frame.fragment.size, &width, &height), WebPFree);
    return pixels && width == frame.width && height == frame.height;
}

} // namespace

QString reasonWebPAnimationIsIncomplete(const QString &fileName, int frameCount, int frameDurationMs)
{
    const AnimationBytes file(fileName);
    if (!file.problem().isEmpty())
        return file.problem();
    const WebPData data{reinterpret_cast<const uint8_t *>(file.bytes().data()), size_t(file.bytes().size())};
    // The demuxer takes only a file whose every chunk is whole and whose sizes add up to the file's
    // length: a write that failed on the way, or a trailer never written, leaves neither.
    const std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demuxer(WebPDemux(&data), WebPDemuxDelete);
    if (!demuxer)
        return animationUnreadable(Translate(QStringLiteral("not a complete WebP file")));
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame))
        return animationUnreadable(Translate(QStringLiteral("it has no frames")));
    const std::unique_ptr<WebPIterator, decltype(&WebPDemuxReleaseIterator)> release(&frame, WebPDemuxReleaseIterator);
    // Every frame is looked at as far as its header; only the last, which the encoder wrote last,
    // is decoded whole: decoding them all costs a tenth of the encoding.
    int endMs = 0;
    do {
        const bool last = frame.frame_num == frame.num_frames;
        if (!frame.complete || !frameHeaderFits(frame) || (last && !frameDecodes(frame)))
            return animationUnreadable(Translate(QStringLiteral("a frame does not decode")));
        endMs += frame.duration;
    } while (WebPDemuxNextFrame(&frame));
    return animationTooShort(endMs, frameCount, frameDurationMs);
}
