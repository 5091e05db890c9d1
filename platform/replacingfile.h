#pragma once
// A file that takes its target's place only once it is complete. It is made beside the target
// under a temporary name, every write is checked, it is flushed to disk and then renamed over the
// target in one step; until then an existing target stays exactly as it was. The program writes
// it through device(), or an outside program (the video encoder) writes temporaryPath().

#include "platform/ownerlock.h"

#include <QIODevice>
#include <QString>

#include <memory>

class ReplacingFile
{
public:
    // Creates the temporary file, empty, beside target. Throws std::runtime_error with the system's
    // reason when it cannot, and when target exists but may not be overwritten by us.
    explicit ReplacingFile(const QString &target);
    // Removes the temporary file unless it was committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // The temporary's full path. It ends in the target's extension, so a program that chooses a
    // format by the name chooses the same one.
    QString temporaryPath() const { return m_temporaryPath; }

    // Writes go straight to the temporary file; the first failure is kept, and later writes fail
    // too, so an encoder that ignores one cannot slip a damaged file through.
    QIODevice &device();

    // The system's reason for the first write through device() that failed; empty while none has.
    QString writeFailure() const;

    // Puts what was written on disk and renames it over the target, which keeps its permission
    // bits (a new target gets the usual ones for a new file). Throws std::runtime_error with the
    // system's reason, such as "No space left on device", for the first write that failed or for
    // a failed flush or rename; the target is then untouched and the temporary file is gone.
    void commit();

    // Drops the temporary file; the target stays as it was.
    void discard();

private:
    class Device;

    QString m_target;
    QString m_temporaryPath;
    OwnerLock m_lock;
    std::unique_ptr<Device> m_device;
    bool m_done = false;
};
