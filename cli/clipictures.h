#pragma once
// The two pictures of a zentrova-cli run, loaded as the main window loads them, and the preview
// composed from them exactly as the window composes it.

#include "cli/commandline.h"
#include "compositing/picturerowsource.h"
#include "compositing/previewcomposer.h"
#include "compositing/repeatedpictures.h"

#include <exception>
#include <functional>
#include <memory>

// A Ctrl-C (or a request to terminate) arrived; the run stops and cleans up.
class Interrupted : public std::exception
{
public:
    const char *what() const noexcept override { return "interrupted"; }
};

// Throws Interrupted when a request to stop has come in.
void stopIfInterrupted();

// A composed picture and its colours (the base's profile; empty for sRGB).
struct ComposedPicture {
    QImage picture;
    QByteArray iccProfile;
};

// Told each warning about a picture that loaded all the same (a file cut short), as it comes; may
// be empty.
using CliWarnings = std::function<void(const QString &warning)>;

class CliPictures
{
public:
    // Throws std::runtime_error naming the file that cannot be loaded.
    CliPictures(const CliRequest &request, const CliWarnings &warn);

    // The preview at these slider positions; throws std::runtime_error when the pictures do not
    // overlap there, since there is nothing to write then.
    QImage compose(const SliderPositions &sliders) const;
    // The colours of every composed picture: the base's profile, empty for sRGB.
    const QByteArray &colourProfile() const { return m_composer.baseProfile(); }

    // A run that composes once, from the request's pictures to its output, needing as little
    // memory as it can. The overlay is blended as its rows arrive (unless its transparency is
    // kept), so a JPEG overlay is never whole in memory. A BMP or TIFF the rows can go to as they
    // are (SaveRowsAs) takes the base band by band too, blended and written before the next band
    // is read; for any other the base arrives a row at a time and is blended in its own memory.
    // Throws as the constructor and compose() do (a picture that does not overlap enough is told
    // before a pixel is read), and as SaveGraphicAs does.
    // With repeated, pictures read before are decoded once (a batch's, see repeatedpictures.h).
    static void composeAndSave(const CliRequest &request, const CliWarnings &warn, RepeatedPictures *repeated = nullptr);

private:
    CliPictures() = default;
    // composeAndSave's picture, whole, from the base's rows, and the overlay's rows in the base's
    // colours (without them, the overlay is loaded whole, its transparency kept).
    static ComposedPicture composeOnce(const CliRequest &request, const CliWarnings &warn, std::unique_ptr<PictureRowSource> base,
                                       std::unique_ptr<PictureRowSource> overlay);
    // The picture, or the message that says why there is none at these settings.
    QImage checkedPreview(QImage preview, const SliderPositions &sliders) const;
    // The preview made in the base's own memory, after which the pictures are gone
    // (PreviewComposer::takeComposed).
    QImage takeComposed(const SliderPositions &sliders);

    PreviewComposer m_composer;
    // As loaded: the composer lets go of its pictures when it composes in their memory.
    QSize m_baseSize;
    QSize m_overlaySize;
};
