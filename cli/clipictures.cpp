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

void loadInto(const QString &fileName, const std::function<void(QImage, const QByteArray &)> &use)
{
    loading(fileName, [&] {
        LoadedPicture loaded = LoadPictureWithProfile(fileName);
        use(std::move(loaded.image), loaded.iccProfile);
    });
}

} // namespace

void stopIfInterrupted()
{
    if (interruptionRequested())
        throw Interrupted();
}

CliPictures::CliPictures(const CliRequest &request)
{
    m_composer.setKeepOverlayAlpha(request.keepOverlayAlpha);
    // Handed over whole, so each decoded picture turns into its 24-bit form in its own memory.
    loadInto(request.base, [this](QImage picture, const QByteArray &icc) { m_composer.setBase(std::move(picture), icc); });
    loadInto(request.overlay, [this](QImage picture, const QByteArray &icc) { m_composer.setOverlay(std::move(picture), icc); });
}

namespace {

QImage checkedPreview(QImage preview)
{
    if (preview.isNull())
        throw std::runtime_error(
            Translate(QStringLiteral("There is no preview to export: the two pictures do not overlap at these settings")).toStdString());
    return preview;
}

} // namespace

QImage CliPictures::compose(const SliderPositions &sliders) const
{
    // The window's zoom factor is always its zoom slider's position ÷ 100, formed this way.
    return checkedPreview(m_composer.compose(sliders, PercentToFactor(sliders.zoom)));
}

QImage CliPictures::takeComposed(const SliderPositions &sliders)
{
    return checkedPreview(m_composer.takeComposed(sliders, PercentToFactor(sliders.zoom)));
}

ComposedPicture CliPictures::composeOnce(const CliRequest &request)
{
    CliPictures pictures;
    pictures.m_composer.setKeepOverlayAlpha(request.keepOverlayAlpha);
    loadInto(request.base, [&](QImage picture, const QByteArray &icc) { pictures.m_composer.setBase(std::move(picture), icc); });
    // Rows arrive in sRGB, so they suit only an sRGB base.
    std::unique_ptr<PictureRowSource> rows;
    if (pictures.m_composer.baseProfile().isEmpty())
        loading(request.overlay, [&] { rows = OpenPictureRows(request.overlay); });
    if (!rows) {
        loadInto(request.overlay,
                 [&](QImage picture, const QByteArray &icc) { pictures.m_composer.setOverlay(std::move(picture), icc); });
        QByteArray profile = pictures.m_composer.baseProfile();
        return {pictures.takeComposed(request.sliders), std::move(profile)};
    }
    QImage preview;
    loading(request.overlay, [&] {
        preview = pictures.m_composer.takeComposedFromRows(*rows, request.sliders, PercentToFactor(request.sliders.zoom));
    });
    return {checkedPreview(std::move(preview)), {}};
}
