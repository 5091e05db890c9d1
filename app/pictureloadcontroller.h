#pragma once
// Loads the main window's two pictures off the main thread, so that no decoder ever holds the
// window up. A load that is still running after half a second says so (the status line, a busy
// cursor over its picture box); a newer load of the same picture, or Escape, abandons it. Only a
// load that succeeds replaces a picture; one that fails reaches the error box.

#include "compositing/pictureloader.h"
#include "compositing/previewcomposer.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QShortcut;
class QStatusBar;
class QTimer;
class QWidget;

// Reads one picture file and blocks until it has; runs on a worker thread of its own. Throws with
// the message the error box shows; a warning beside the picture goes to the status line. Once
// abandoned is requested its result is dropped, whatever it is, so a loader that can stop early
// should.
using PictureLoadFunction = std::function<PictureLoadResult(const QString &fileName, std::stop_token abandoned)>;

// LoadPictureFile: the picture decoded in a locked-down child of the decoding helper, with its
// colour profile. An abandoned load stops that child at once and ends the call (its result is
// dropped anyway).
PictureLoadResult LoadPictureApart(const QString &fileName, std::stop_token abandoned);

enum class PictureSlot { Base, Overlay }; // Image #1, Image #2

// A picture loaded and made ready for the window on the worker thread: turning a large picture
// into the composer's form, and into its box's, costs as much as decoding it.
struct LoadedPicture {
    QImage picture;           // as loaded
    QByteArray iccProfile;    // its colours (empty: sRGB)
    ComposerPicture composed; // for the composer
    QImage displayCopy;       // for its box, at the size the box had when the load started
    QString warning;          // the loader's, for a damaged file that loaded all the same
};

// A picture made ready for the window: what the window would otherwise do with it on its own thread.
// boxSize is the size of the box it goes to (empty: its display copy is made when it is painted).
LoadedPicture ReadyForTheWindow(PictureLoadResult loaded, PictureSlot slot, bool keepOverlayAlpha, QSize boxSize, qreal ratio);

class PictureLoadController : public QObject
{
    Q_OBJECT
public:
    struct Window {
        QWidget *widget = nullptr;                  // the main window, where Escape is heard
        std::array<QWidget *, 2> boxes{};           // the picture box of each slot
        QStatusBar *statusBar = nullptr;            // where a slow load is announced
        std::function<bool()> keepOverlayAlpha;     // how the composer takes an overlay now
        // Shows a picture that has loaded completely; what it throws ends in the error box.
        std::function<void(PictureSlot, const QString &fileName, LoadedPicture picture)> loaded;
    };

    // How long a load runs unannounced: most pictures are there before a person would notice.
    static constexpr std::chrono::milliseconds announceDelay{500};

    explicit PictureLoadController(Window window, PictureLoadFunction load = LoadPictureApart,
                                   QObject *parent = nullptr);
    // Abandons every load and waits for their threads; it shows nothing more.
    ~PictureLoadController() override;

    // The loader for the loads started from now on.
    void setLoader(PictureLoadFunction load);

    // Starts loading fileName for slot and returns at once; a load of the same slot still running
    // is abandoned.
    void load(PictureSlot slot, const QString &fileName);
    // Abandons every load still running (Escape): their pictures, or their errors, are dropped.
    void abandonAll();

    // Whether a picture is still to come: loading, or loaded and kept back until it may be shown.
    bool loading() const;
    bool loading(PictureSlot slot) const;
    // Threads not yet seen to end, those of abandoned loads included.
    size_t workerCount() const { return m_workers.size(); }

    // While held, a load that ends keeps its picture (or its error) back until the hold is
    // released: a video export must not see its pictures change half-way.
    void holdResults(bool hold);

Q_SIGNALS:
    // A load has ended and what came of it (the picture, or the error box) has been shown.
    // Abandoned loads end without it.
    void loadEnded(PictureSlot slot);

private:
    struct Worker;
    struct Outcome {
        LoadedPicture loaded;
        std::exception_ptr error;
    };
    struct Slot {
        quint64 current = 0; // the worker whose result counts, 0 when none runs
        QString fileName;
        QTimer *announceTimer = nullptr;
        bool announced = false;
        std::optional<Outcome> heldBack; // a finished load's outcome, kept until it may be shown
    };

    Slot &slotOf(PictureSlot slot) { return m_slots[size_t(slot)]; }
    void finished(quint64 workerId, Outcome outcome);
    void deliver(PictureSlot slot, const QString &fileName, Outcome outcome);
    // False, and the results kept back, while they must not be shown.
    bool mayShowResults();
    void deliverHeldBack();
    void abandon(PictureSlot slot);
    void setAnnounced(PictureSlot slot, bool announced);
    // The status line and the Escape key as the running loads need them.
    void showState();

    PictureLoadFunction m_load;
    std::function<bool()> m_keepOverlayAlpha;
    std::function<void(PictureSlot, const QString &, LoadedPicture)> m_loaded;
    // The window's parts may go before this object does.
    std::array<QPointer<QWidget>, 2> m_boxes;
    QPointer<QStatusBar> m_statusBar;
    QPointer<QShortcut> m_escape;
    QTimer *m_popupRetry = nullptr;
    std::array<Slot, 2> m_slots;
    // Every worker whose thread has not been seen to end, abandoned ones included.
    std::vector<std::unique_ptr<Worker>> m_workers;
    quint64 m_lastWorkerId = 0;
    QString m_shownMessage;
    bool m_holding = false;
};
