#include "support/testfiles.h"

#include <stdexcept>

void writeTestImage(const QImage &image, const QString &path)
{
    if (!image.save(path))
        throw std::runtime_error("could not write test image " + path.toStdString());
}
