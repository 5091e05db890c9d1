#include "video/webpanimationcheck.h"

#include "base/translate.h"

#include <QFile>

#include <webp/demux.h>

#include <memory>

QString reasonWebPAnimationIsIncomplete(const QString &fileName, int frameCount, int frameDurationMs)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Translate(QStringLiteral("the animation cannot be read back (%1)")).arg(file.errorString());
    const QByteArray bytes = file.readAll();
    const WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return Translate(QStringLiteral("the animation cannot be read back"));
    const std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                                      WebPAnimDecoderDelete);
    if (!decoder)
        return Translate(QStringLiteral("the animation cannot be read back (not a complete WebP file)"));
    int endMs = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        uint8_t *pixels = nullptr;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &endMs))
            return Translate(QStringLiteral("the animation cannot be read back (a frame does not decode)"));
    }
    const int expectedMs = frameCount * frameDurationMs;
    if (endMs < expectedMs - frameDurationMs)
        return Translate(QStringLiteral("the animation plays %1 ms of its %2 ms")).arg(endMs).arg(expectedMs);
    return {};
}
