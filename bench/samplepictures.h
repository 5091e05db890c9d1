#pragma once
// The sample photographs stretched to a benchmark's size and saved as JPEGs: photographs, not
// noise, so decoders, the blend and the preview's scaling do what they would do with real pictures.

#include "compositing/graphicsaver.h"

#include <QImage>
#include <QSize>
#include <QString>

// One of them (":/pictures/sample_base.jpg" or ":/pictures/sample_overlay.jpg").
inline void SaveSamplePicture(const QString &sample, QSize size, const QString &fileName)
{
    SaveGraphicAs(QImage(sample).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "jpg", fileName);
}

inline void SaveSamplePictures(QSize size, const QString &base, const QString &overlay)
{
    SaveSamplePicture(QStringLiteral(":/pictures/sample_base.jpg"), size, base);
    SaveSamplePicture(QStringLiteral(":/pictures/sample_overlay.jpg"), size, overlay);
}
