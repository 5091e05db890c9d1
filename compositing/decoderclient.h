#pragma once
// The program's side of the decoding helper (decoder/decoderhelper.h): every picture read from
// outside is decoded there, each in a fresh locked-down child, and only pixels come back. The
// helper starts when the first picture of this process is decoded and ends with the process.
//
// Every call blocks until its picture is decoded, refused or stopped, and may be made from any
// thread, several at once. A DecodeControl lets another thread abandon a call: the child is
// stopped at once and the call returns by throwing DecodeAbandoned.

#include "compositing/picturerowsource.h"
#include "platform/forkservice.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

struct PictureLoadResult {
    QImage image;           // upright, 8 bits a channel; read-only memory shared with no one
    QByteArray iccProfile;  // empty: sRGB
    // What the person should hear about the picture, naming the file (LoadPictureFile gives it so:
    // "\"name\" is damaged: only the first 16 rows could be read"); empty when there is nothing.
    // From DecoderClient alone, the loader's own note, which names no file.
    QString warning;
    // How much of the picture is real when its file ended before the picture did.
    std::optional<PictureDamage> damage = std::nullopt;
};

// Why a picture could not be decoded. reason() is short and names no file; the caller adds it.
class DecodeFailure : public std::runtime_error
{
public:
    enum class Kind {
        Refused,      // the decoder's own reason (damaged, too large, not this format)
        Stopped,      // killed by its sandbox, crashed, ran out of memory or time
        Unavailable,  // the helper is not installed or cannot be started
        Unrecognised, // asked for by content (ContentLoaderName), it is in none of those formats
    };
    DecodeFailure(Kind kind, const QString &reason);
    Kind kind() const { return m_kind; }
    const QString &reason() const { return m_reason; }

private:
    Kind m_kind;
    QString m_reason;
};

// Thrown when a DecodeControl abandoned the call.
class DecodeAbandoned : public std::runtime_error
{
public:
    DecodeAbandoned();
};

// Lets one thread abandon a decoding call that another is blocked in (or is about to make).
class DecodeControl
{
public:
    void abandon();
    bool isAbandoned() const;

private:
    friend class DecoderClient;
    friend class HelperRows;
    // The job being waited for, registered while a call runs.
    void attach(HelperJob *job);
    mutable std::mutex m_mutex;
    HelperJob *m_job = nullptr;
    bool m_abandoned = false;
};

class DecoderClient
{
public:
    // A client of the helper program at that path (tests start a build of their own).
    explicit DecoderClient(const QString &helperProgram, const QStringList &arguments = {});

    // The installed helper, shared by the whole process.
    static DecoderClient &installed();

    // Memory, processor time and wall time for one picture: enough for one at the size policy's
    // bound at 8 bytes a pixel, with the libraries around it.
    static HelperLimits defaultLimits();
    void setLimits(const HelperLimits &limits) { m_limits = limits; }

    // file is an open regular file (only read, never closed here); loader names the helper's
    // loader, empty to choose by the content. Throws DecodeFailure or DecodeAbandoned.
    PictureLoadResult decode(int file, const QByteArray &loader, DecodeControl *control = nullptr);
    // The same picture a row at a time, each row as FlattenOverWhite makes it (previewcomposer.h),
    // for a caller that reads it once and needs it no more than that: a loader that reads by rows
    // (a JPEG stored upright) is never whole in either process, any other picture is whole only in
    // the helper's child. Reading a row throws DecodeFailure or DecodeAbandoned. Once the last row
    // is read, the rows' damage() and warning() are the picture's (the warning names no file).
    std::unique_ptr<PictureRowSource> decodeRows(int file, const QByteArray &loader, DecodeControl *control = nullptr);

    // For tests: the helper's process id while it runs, 0 otherwise.
    qint64 helperProcessId() const;

private:
    std::unique_ptr<HelperJob> start(int file, const QByteArray &loader, bool rows, DecodeControl *control);
    // The job that gave the first answer, with control attached to it.
    std::unique_ptr<HelperJob> startAnswered(int file, const QByteArray &loader, bool rows, DecodeControl *control,
                                             HelperJob::Message &first);

    QString m_program;
    std::unique_ptr<HelperService> m_service;
    HelperLimits m_limits;
};

// The decoder's own reason for a helper that ended without one: how it was stopped.
QString StoppedReason(const HelperEnding &ending, const HelperLimits &limits);
