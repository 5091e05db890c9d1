#include "app/pictureloadcontroller.h"

#include "app/picturebox.h"
#include "base/translate.h"
#include "compositing/pictureloader.h"
#include "windowkit/errorguard.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <thread>

PictureLoadResult LoadPictureApart(const QString &fileName, std::stop_token abandoned)
{
    DecodeControl control;
    const std::stop_callback stopChild(abandoned, [&control] { control.abandon(); });
    return LoadPictureFile(fileName, &control);
}

LoadedPicture ReadyForTheWindow(PictureLoadResult loaded, PictureSlot slot, bool keepOverlayAlpha, QSize boxSize, qreal ratio)
{
    LoadedPicture ready;
    QImage &picture = loaded.image;
    ready.composed = slot == PictureSlot::Base ? ComposerPicture::forBase(picture, loaded.iccProfile)
                                               : ComposerPicture::forOverlay(picture, keepOverlayAlpha, loaded.iccProfile);
    ready.displayCopy = PictureBox::DisplayCopy(picture, boxSize, ratio);
    ready.picture = std::move(picture);
    ready.iccProfile = std::move(loaded.iccProfile);
    return ready;
}

struct PictureLoadController::Worker {
    quint64 id = 0;
    PictureSlot slot = PictureSlot::Base;
    std::jthread thread;
};

PictureLoadController::PictureLoadController(Window window, PictureLoadFunction load, QObject *parent)
    : QObject(parent)
    , m_load(std::move(load))
    , m_keepOverlayAlpha(std::move(window.keepOverlayAlpha))
    , m_loaded(std::move(window.loaded))
    , m_boxes{window.boxes[0], window.boxes[1]}
    , m_statusBar(window.statusBar)
{
    for (const PictureSlot which : {PictureSlot::Base, PictureSlot::Overlay}) {
        Slot &slot = slotOf(which);
        slot.announceTimer = new QTimer(this);
        slot.announceTimer->setSingleShot(true);
        slot.announceTimer->setTimerType(Qt::PreciseTimer); // a coarse one may fire a little early
        slot.announceTimer->setInterval(announceDelay);
        connect(slot.announceTimer, &QTimer::timeout, this, [this, which] { setAnnounced(which, true); });
    }
    m_popupRetry = new QTimer(this);
    m_popupRetry->setSingleShot(true);
    m_popupRetry->setInterval(50);
    connect(m_popupRetry, &QTimer::timeout, this, &PictureLoadController::deliverHeldBack);
    // Only while something loads, so that Escape means nothing new the rest of the time.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), window.widget);
    m_escape->setObjectName(QStringLiteral("AbandonLoads"));
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &PictureLoadController::abandonAll);
}

PictureLoadController::~PictureLoadController()
{
    abandonAll();
    delete m_escape;
    // A loader that stops when asked (the decoding helper's child is stopped) ends at once; one
    // that cannot finishes its picture first. Either way no thread outlives what it reports to.
    m_workers.clear();
}

void PictureLoadController::setLoader(PictureLoadFunction load)
{
    m_load = std::move(load);
}

void PictureLoadController::load(PictureSlot which, const QString &fileName)
{
    Slot &slot = slotOf(which);
    // A load that has already been announced hands its announcement straight on: the person
    // has seen that this picture is coming, and the line should not blink off and on again.
    const bool announced = slot.announced;
    abandon(which);

    auto worker = std::make_unique<Worker>();
    worker->id = ++m_lastWorkerId;
    worker->slot = which;
    const QWidget *box = m_boxes[size_t(which)];
    const QSize boxSize = box ? box->size() : QSize();
    const qreal ratio = box ? box->devicePixelRatioF() : 1.0;
    const bool keepOverlayAlpha = m_keepOverlayAlpha && m_keepOverlayAlpha();
    worker->thread = std::jthread([this, id = worker->id, load = m_load, fileName, which, keepOverlayAlpha, boxSize,
                                   ratio](std::stop_token abandoned) {
        Outcome outcome;
        try {
            PictureLoadResult decoded = load(fileName, abandoned);
            if (!abandoned.stop_requested()) {
                QString warning = std::move(decoded.warning);
                outcome.loaded = ReadyForTheWindow(std::move(decoded), which, keepOverlayAlpha, boxSize, ratio);
                outcome.loaded.warning = std::move(warning);
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        // This object waits for the thread before it goes, so it is still there to post to.
        QMetaObject::invokeMethod(
            this, [this, id, outcome = std::move(outcome)]() mutable { finished(id, std::move(outcome)); },
            Qt::QueuedConnection);
    });
    slot.current = worker->id;
    slot.fileName = fileName;
    m_workers.push_back(std::move(worker));
    if (announced)
        setAnnounced(which, true);
    else
        slot.announceTimer->start();
    showState();
}

void PictureLoadController::abandonAll()
{
    abandon(PictureSlot::Base);
    abandon(PictureSlot::Overlay);
    showState();
}

bool PictureLoadController::loading() const
{
    return loading(PictureSlot::Base) || loading(PictureSlot::Overlay);
}

bool PictureLoadController::loading(PictureSlot which) const
{
    const Slot &slot = m_slots[size_t(which)];
    return slot.current != 0 || slot.heldBack;
}

void PictureLoadController::holdResults(bool hold)
{
    m_holding = hold;
    // Shown from the event loop, not from inside whatever released the hold.
    if (!hold)
        QMetaObject::invokeMethod(this, &PictureLoadController::deliverHeldBack, Qt::QueuedConnection);
}

bool PictureLoadController::mayShowResults()
{
    if (m_holding)
        return false;
    // An error box over an open menu, such as the drop menu offering the next file, would take
    // the menu away: the result waits until it has closed.
    if (QApplication::activePopupWidget()) {
        m_popupRetry->start();
        return false;
    }
    return true;
}

void PictureLoadController::deliverHeldBack()
{
    if (!mayShowResults())
        return;
    for (const PictureSlot which : {PictureSlot::Base, PictureSlot::Overlay}) {
        Slot &slot = slotOf(which);
        if (!slot.heldBack)
            continue;
        Outcome outcome = std::move(*slot.heldBack);
        slot.heldBack.reset();
        showState();
        deliver(which, slot.fileName, std::move(outcome));
    }
}

void PictureLoadController::finished(quint64 workerId, Outcome outcome)
{
    const auto found = std::find_if(m_workers.begin(), m_workers.end(),
                                    [workerId](const std::unique_ptr<Worker> &worker) { return worker->id == workerId; });
    if (found == m_workers.end())
        return;
    const PictureSlot which = (*found)->slot;
    // Its last act was to post this, so the join is over at once.
    m_workers.erase(found);

    Slot &slot = slotOf(which);
    if (slot.current != workerId)
        return; // abandoned: its picture or its error goes unseen
    slot.current = 0;
    slot.announceTimer->stop();
    const bool showNow = mayShowResults();
    if (!showNow)
        slot.heldBack = std::move(outcome);
    setAnnounced(which, false);
    showState();
    if (showNow)
        deliver(which, slot.fileName, std::move(outcome));
}

void PictureLoadController::deliver(PictureSlot which, const QString &fileName, Outcome outcome)
{
    RunGuarded([&] {
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        m_loaded(which, fileName, std::move(outcome.loaded));
    });
    Q_EMIT loadEnded(which);
}

void PictureLoadController::abandon(PictureSlot which)
{
    Slot &slot = slotOf(which);
    slot.heldBack.reset();
    if (slot.current == 0)
        return;
    for (const std::unique_ptr<Worker> &worker : m_workers) {
        if (worker->id == slot.current)
            worker->thread.request_stop();
    }
    slot.current = 0;
    slot.announceTimer->stop();
    setAnnounced(which, false);
}

void PictureLoadController::setAnnounced(PictureSlot which, bool announced)
{
    Slot &slot = slotOf(which);
    if (slot.announced == announced)
        return;
    slot.announced = announced;
    // The box whose picture is coming, not the whole window: everything else still answers.
    if (QWidget *box = m_boxes[size_t(which)]) {
        if (announced)
            box->setCursor(Qt::BusyCursor);
        else
            box->unsetCursor();
    }
    showState();
}

void PictureLoadController::showState()
{
    if (m_escape)
        m_escape->setEnabled(loading());
    if (!m_statusBar)
        return;
    QStringList names;
    for (const Slot &slot : m_slots) {
        if (slot.announced)
            names.append(QLatin1Char('"') + QFileInfo(slot.fileName).fileName() + QLatin1Char('"'));
    }
    if (!names.isEmpty()) {
        m_shownMessage = Translate(QStringLiteral("Loading %1… (Esc to stop)")).arg(names.join(QStringLiteral(", ")));
        m_statusBar->showMessage(m_shownMessage);
    } else if (!m_shownMessage.isEmpty()) {
        // Someone else's message since then is left alone.
        if (m_statusBar->currentMessage() == m_shownMessage)
            m_statusBar->clearMessage();
        m_shownMessage.clear();
    }
}
