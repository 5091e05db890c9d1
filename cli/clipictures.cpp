#include "cli/clipictures.h"

#include "base/translate.h"
#include "compositing/nearestinteger.h"
#include "compositing/pictureloader.h"
#include "compositing/picturerowsource.h"
#include "platform/interruption.h"

#include <functional>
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
        // Most loader messages name the file already; the rest (an unknown extension, a picture
        // too large to compose) get the name in front, so a batch run shows which one failed.
        const QString message = QString::fromUtf8(error.what());
        if (message.contains(fileName))
            throw;
        throw std::runtime_error(QStringLiteral("\"%1\": %2").arg(fileName, message).toStdString());
    }
    stopIfInterrupted();
}

// Loads fileName and hands the picture to use; its size is kept in size.
void loadInto(const QString &fileName, const CliWarnings &warn, QSize &size, const std::function<void(QImage)> &use)
{
    loading(fileName, [&] {
        DecodedPicture loaded = LoadPictureWithWarning(fileName);
        if (!loaded.warning.isEmpty() && warn)
            warn(loaded.warning);
        size = loaded.picture.size();
        use(std::move(loaded.picture));
    });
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
    // Handed over whole, so each decoded picture turns into its 24-bit form in its own memory.
    loadInto(request.base, warn, m_baseSize, [this](QImage picture) { m_composer.setBase(std::move(picture)); });
    loadInto(request.overlay, warn, m_overlaySize, [this](QImage picture) { m_composer.setOverlay(std::move(picture)); });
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

QImage CliPictures::composeOnce(const CliRequest &request, const CliWarnings &warn)
{
    CliPictures pictures;
    pictures.m_composer.setKeepOverlayAlpha(request.keepOverlayAlpha);
    loadInto(request.base, warn, pictures.m_baseSize, [&](QImage picture) { pictures.m_composer.setBase(std::move(picture)); });
    std::unique_ptr<PictureRowSource> rows;
    loading(request.overlay, [&] { rows = OpenPictureRows(request.overlay); });
    if (!rows) {
        loadInto(request.overlay, warn, pictures.m_overlaySize,
                 [&](QImage picture) { pictures.m_composer.setOverlay(std::move(picture)); });
        return pictures.takeComposed(request.sliders);
    }
    pictures.m_overlaySize = rows->size();
    QImage preview;
    loading(request.overlay, [&] {
        preview = pictures.m_composer.takeComposedFromRows(*rows, request.sliders, PercentToFactor(request.sliders.zoom));
    });
    // Known once the rows are read; a preview that shows none of them has read none.
    if (!rows->warning().isEmpty() && warn)
        warn(rows->warning());
    return pictures.checkedPreview(std::move(preview), request.sliders);
}
