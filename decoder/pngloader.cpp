// PNG through libpng directly (pngreader.h), so its messages become our reason and the header's
// size is held to the policy before a row is allocated.

#include "decoder/formatloader.h"

#include "decoder/declaredpicturesize.h"
#include "compositing/picturesizepolicy.h"
#include "decoder/pngreader.h"

#include <QIODevice>

#include <algorithm>
#include <stdexcept>

namespace {

class PngLoader : public FormatLoader
{
public:
    bool recognises(QByteArrayView head) const override { return HasPngSignature(head.first(std::min<qsizetype>(head.size(), 8)).toByteArray()); }

    DecodedPicture load(QIODevice &file) const override
    {
        const DeclaredSize declared = DeclaredPictureSize(file.peek(DeclaredSizeHeaderBytes));
        if (declared.width != 0 || declared.height != 0) {
            const QString problem = PictureSizeProblem(declared.width, declared.height);
            if (!problem.isEmpty())
                throw std::runtime_error(problem.toStdString());
        }
        return {readPngPicture(file), {}, {}};
    }
};

} // namespace

const FormatLoader &PngFormatLoader()
{
    static const PngLoader loader;
    return loader;
}
