#pragma once
// The two pictures of a zentrova-cli run, loaded as the main window loads them, and the preview
// composed from them exactly as the window composes it.

#include "cli/commandline.h"
#include "compositing/previewcomposer.h"

#include <exception>
#include <functional>

// A Ctrl-C (or a request to terminate) arrived; the run stops and cleans up.
class Interrupted : public std::exception
{
public:
    const char *what() const noexcept override { return "interrupted"; }
};

// Throws Interrupted when a request to stop has come in.
void stopIfInterrupted();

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

    // The preview of a run that composes once, from the request's pictures, needing as little
    // memory as it can: the base arrives a row at a time and is blended in its own memory, and
    // the overlay is blended as its rows arrive (unless its transparency is kept), so a JPEG
    // overlay is never whole in memory. Throws as the constructor and compose() do.
    static QImage composeOnce(const CliRequest &request, const CliWarnings &warn);

private:
    CliPictures() = default;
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
