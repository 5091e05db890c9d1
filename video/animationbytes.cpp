/*
 * Opens a finished animation for read-back, mapping it when possible and otherwise reading it
 * whole, and records a translated problem when opening or reading fails; also words the unreadable
 * and too-short messages.
 */
#include "video/animationbytes.h"

#include "base/translate.h"

AnimationBytes::AnimationBytes(const QString &fileName)
    : m_file(fileName)
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_problem = animationUnreadable(m_file.errorString());
        return;
    }
    const qint64 size = m_file.size();
    if (size <= 0)
        return;
    if (const uchar *mapped = m_file.map(0, size)) {
        m_bytes = QByteArrayView(mapped, size);
        return;
    }
    m_read = m_file.readAll();
    if (m_read.size() != size)
        m_problem = animationUnreadable(m_file.errorString());
    m_bytes = m_read;
}

QString animationUnreadable(const QString &detail)
{
    return Translate(QStringLiteral("the animation cannot be read back (%1)")).arg(detail);
}

QString animationTooShort(qint64 playsMs, int frameCount, int frameDurationMs)
{
    const qint64 expectedMs = qint64(frameCount) * frameDurationMs;
    // One frame short is tolerated: 10 frames of 40 ms expect 400 ms, so 360 ms or more passes.
    if (playsMs >= expectedMs - frameDurationMs)
        return {};
    return Translate(QStringLiteral("the animation plays %1 ms of its %2 ms")).arg(playsMs).arg(expectedMs);
}
