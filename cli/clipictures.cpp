#include "cli/clipictures.h"

#include "base/translate.h"
#include "compositing/colourconvertedrows.h"
#include "compositing/graphicsaver.h"
#include "compositing/nearestinteger.h"
#include "compositing/pictureloader.h"
#include "compositing/picturerowsource.h"
#include "platform/interruption.h"

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// Runs load, which reads fileName; its errors name the file.
template <typename Load>
void loading(const QString &fileName, Load load)
{
    try {
        load();
    } catch (const std::runtime_error &error) {
        // A decoder given up on because we were asked to stop.
        stopIfInterrupted();
        // Most loader messages name the file already; the rest (an unknown extension, a picture
        // too large to compose) get the name in front, so a batch run shows which one failed.
        const QString message = QString::fromUtf8(error.what());
        if (message.contains(fileName))
            throw;
        throw std::runtime_error(QStringLiteral("\"%1\": %2").arg(fileName, message).toStdString());
    }
    stopIfInterrupted();
}

// The whole picture, in memory of our own, with its colours.
QImage readAllRows(PictureRowSource &rows)
{
    QImage picture(rows.size(), QImage::Format_BGR888);
    if (picture.isNull())
        throw std::runtime_error(Translate(QStringLiteral("there is not enough memory for it")).toStdString());
    for (int y = 0; y < picture.height(); ++y)
        rows.readRow(picture.scanLine(y));
    return picture;
}

// Rows whose read errors name their file, as a load's do, and which stop at a request to stop.
class NamedRows : public PictureRowSource
{
public:
    NamedRows(PictureRowSource &rows, const QString &fileName)
        : m_rows(rows)
        , m_fileName(fileName)
    {
    }
    QSize size() const override { return m_rows.size(); }
    QByteArray colourProfile() const override { return m_rows.colourProfile(); }
    void readRow(uchar *bgr) override { loading(m_fileName, [&] { m_rows.readRow(bgr); }); }
    std::optional<PictureDamage> damage() const override { return m_rows.damage(); }
    QString warning() const override { return m_rows.warning(); }

private:
    PictureRowSource &m_rows;
    const QString m_fileName;
};

// Known once the rows are read.
void warnAboutRows(const PictureRowSource &rows, const CliWarnings &warn)
{
    if (const QString warning = rows.warning(); !warning.isEmpty() && warn)
        warn(warning);
}

// A picture loaded and made ready for the composer, with what its loader said about it.
struct LoadedPicture {
    ComposerPicture picture;
    QSize size;
    QString warning;
};

LoadedPicture loadForComposer(const QString &fileName, const std::function<ComposerPicture(QImage, QByteArray)> &prepare)
{
    LoadedPicture loaded;
    loading(fileName, [&] {
        PictureLoadResult result = LoadPictureFile(fileName);
        loaded.warning = result.warning;
        loaded.size = result.image.size();
        // Handed over whole, so the decoded picture turns into its 24-bit form in its own memory.
        loaded.picture = prepare(std::move(result.image), std::move(result.iccProfile));
    });
    return loaded;
}

LoadedPicture loadOverlayForComposer(const QString &fileName, bool keepOverlayAlpha)
{
    return loadForComposer(fileName, [keepOverlayAlpha](QImage picture, QByteArray icc) {
        return ComposerPicture::forOverlay(std::move(picture), keepOverlayAlpha, std::move(icc));
    });
}

// The loaded picture, once what its loader said is told; its size is kept in size.
ComposerPicture taken(LoadedPicture loaded, const CliWarnings &warn, QSize &size)
{
    if (!loaded.warning.isEmpty() && warn)
        warn(loaded.warning);
    size = loaded.size;
    return std::move(loaded.picture);
}

} // namespace

void stopIfInterrupted()
{
    if (interruptionRequested())
        throw Interrupted();
}

CliPictures::CliPictures(const CliRequest &request, const CliWarnings &warn)
{
    m_composer.setKeepOverlayAlpha(request.keepOverlayAlpha);
    // The two load at the same time, each decoded by a helper child of its own and made ready on a
    // thread of its own; what they say comes in the order it always has: the base's first, and
    // nothing about the overlay when the base fails.
    std::future<LoadedPicture> overlay = std::async(std::launch::async, [&request] {
        return loadOverlayForComposer(request.overlay, request.keepOverlayAlpha);
    });
    LoadedPicture base = loadForComposer(request.base, [](QImage picture, QByteArray icc) {
        return ComposerPicture::forBase(std::move(picture), std::move(icc));
    });
    m_composer.setBase(taken(std::move(base), warn, m_baseSize));
    m_composer.setOverlay(taken(overlay.get(), warn, m_overlaySize));
}

QImage CliPictures::checkedPreview(QImage preview, const SliderPositions &sliders) const
{
    if (preview.isNull()) {
        const QString message = PreviewComposer::noPreviewMessage(m_baseSize, m_overlaySize, sliders, PercentToFactor(sliders.zoom));
        // Said plainly all the same, should the two ever disagree.
        throw std::runtime_error(
            (message.isEmpty() ? Translate(QStringLiteral("There is no preview to export")) : message).toStdString());
    }
    return preview;
}

QImage CliPictures::compose(const SliderPositions &sliders) const
{
    // The window's zoom factor is always its zoom slider's position ÷ 100, formed this way.
    return checkedPreview(m_composer.compose(sliders, PercentToFactor(sliders.zoom)), sliders);
}

QImage CliPictures::takeComposed(const SliderPositions &sliders)
{
    return checkedPreview(m_composer.takeComposed(sliders, PercentToFactor(sliders.zoom)), sliders);
}

void CliPictures::composeAndSave(const CliRequest &request, const CliWarnings &warn, RepeatedPictures *repeated)
{
    const QString format = exportFormatForFileName(request.output);
    std::unique_ptr<PictureRowSource> base;
    loading(request.base, [&] { base = OpenPictureRows(request.base, repeated); });
    const QByteArray profile = base->colourProfile();
    // An overlay whose transparency takes part needs it whole; any other is blended as its rows
    // arrive, flattened as the composer would flatten it and brought into the base's colours. Both
    // are opened before either is read, so the two are decoded at the same time, and pictures that
    // do not overlap are told so from their sizes alone.
    std::unique_ptr<PictureRowSource> overlay;
    if (!request.keepOverlayAlpha) {
        loading(request.overlay, [&] { overlay = ColourConvertedRows(OpenPictureRows(request.overlay, repeated), profile); });
        const QString refusal =
            PreviewComposer::noPreviewMessage(base->size(), overlay->size(), request.sliders, PercentToFactor(request.sliders.zoom));
        if (!refusal.isEmpty())
            throw std::runtime_error(refusal.toStdString());
    }
    if (!overlay || !CanSaveRowByRow(format, profile)) {
        ComposedPicture composed = composeOnce(request, warn, std::move(base), std::move(overlay));
        stopIfInterrupted();
        SaveGraphicAs(std::move(composed.picture), format, request.output, SavePurpose::Keep, {composed.iccProfile, request.quality});
        return;
    }
    NamedRows baseRows(*base, request.base);
    NamedRows overlayRows(*overlay, request.overlay);
    SaveRowsAs(base->size(), format, request.output, {profile, request.quality}, [&](const PictureRowSink &sink) {
        PreviewComposer::composeRows(baseRows, overlayRows, request.sliders, PercentToFactor(request.sliders.zoom), sink);
    });
    warnAboutRows(*base, warn);
    warnAboutRows(*overlay, warn);
}

ComposedPicture CliPictures::composeOnce(const CliRequest &request, const CliWarnings &warn, std::unique_ptr<PictureRowSource> base,
                                         std::unique_ptr<PictureRowSource> overlay)
{
    CliPictures pictures;
    pictures.m_composer.setKeepOverlayAlpha(request.keepOverlayAlpha);
    // The base is blended in place, so it is read a row at a time into memory of our own rather
    // than copied from the decoder's read-only answer: never more than its 24 bits a pixel here.
    loading(request.base, [&] {
        pictures.m_baseSize = base->size();
        QImage picture = readAllRows(*base);
        pictures.m_composer.setBase(std::move(picture), base->colourProfile());
        warnAboutRows(*base, warn);
    });
    QByteArray profile = pictures.m_composer.baseProfile();
    if (!overlay) {
        pictures.m_composer.setOverlay(
            taken(loadOverlayForComposer(request.overlay, request.keepOverlayAlpha), warn, pictures.m_overlaySize));
        return {pictures.takeComposed(request.sliders), std::move(profile)};
    }
    pictures.m_overlaySize = overlay->size();
    QImage preview;
    loading(request.overlay, [&] {
        preview = pictures.m_composer.takeComposedFromRows(*overlay, request.sliders, PercentToFactor(request.sliders.zoom));
    });
    // A preview that shows none of the rows has read none, and knows nothing of their damage.
    warnAboutRows(*overlay, warn);
    return {pictures.checkedPreview(std::move(preview), request.sliders), std::move(profile)};
}
