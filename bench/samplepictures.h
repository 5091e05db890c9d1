#pragma once
// The sample photographs stretched to a benchmark's size and saved as JPEGs: photographs, not
// noise, so decoders, the blend and the preview's scaling do what they would do with real pictures.

#include "compositing/graphicsaver.h"

#include <QImage>
#include <QSize>
#include <QString>

inline void SaveSamplePictures(QSize size, const QString &base, const QString &overlay)
{
    SaveGraphicAs(QImage(QStringLiteral(":/pictures/sample_base.jpg")).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                  "jpg", base);
    SaveGraphicAs(QImage(QStringLiteral(":/pictures/sample_overlay.jpg")).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                  "jpg", overlay);
}
