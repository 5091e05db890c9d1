#include "decoder/declaredpicturesize.h"

#include <QtEndian>

#include <cstdlib>

DeclaredSize DeclaredPictureSize(QByteArrayView header)
{
    const char *p = header.data();
    const qsizetype n = header.size();
    if (n >= 24 && header.startsWith("\x89PNG\r\n\x1a\n") && QByteArrayView(p + 12, 4) == "IHDR")
        return {qFromBigEndian<quint32>(p + 16), qFromBigEndian<quint32>(p + 20)};
    if (n >= 10 && (header.startsWith("GIF87a") || header.startsWith("GIF89a")))
        return {qFromLittleEndian<quint16>(p + 6), qFromLittleEndian<quint16>(p + 8)};
    if (n >= 22 && header.startsWith("BM")) {
        const quint32 infoSize = qFromLittleEndian<quint32>(p + 14);
        // The old OS/2 header has 16-bit sides; every later one signed 32-bit, a negative height
        // meaning rows from the top. A negative width is a damaged header; taken by its size it
        // still meets the size policy instead of slipping under it as a negative area.
        if (infoSize == 12)
            return {qFromLittleEndian<quint16>(p + 18), qFromLittleEndian<quint16>(p + 20)};
        if (n >= 26 && infoSize >= 40)
            return {std::llabs(qint64(qFromLittleEndian<qint32>(p + 18))),
                    std::llabs(qint64(qFromLittleEndian<qint32>(p + 22)))};
    }
    return {};
}
