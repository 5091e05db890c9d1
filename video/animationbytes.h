#pragma once
// A finished animation's bytes as its read-back walks them: mapped when the system can, read
// whole otherwise, and what is wrong when the file cannot be opened.

#include <QByteArrayView>
#include <QFile>
#include <QString>

class AnimationBytes
{
public:
    explicit AnimationBytes(const QString &fileName);
    AnimationBytes(const AnimationBytes &) = delete;
    AnimationBytes &operator=(const AnimationBytes &) = delete;

    // Empty when the file was read; else why not, in words.
    QString problem() const { return m_problem; }
    QByteArrayView bytes() const { return m_bytes; }

private:
    QFile m_file;
    QByteArray m_read;   // the bytes, when they could not be mapped
    QByteArrayView m_bytes;
    QString m_problem;
};

// What an animation that fails to read back says: "the animation cannot be read back (detail)".
QString animationUnreadable(const QString &detail);

// What an animation says whose frames play for less than frameCount × frameDurationMs, one frame
// less tolerated; empty when it plays long enough.
QString animationTooShort(qint64 playsMs, int frameCount, int frameDurationMs);
