/*
 * Wraps a row source so that each row it reads is converted, in place, from the source's profile
 * into the profile `to`. ColourConvertedRows returns the source itself when the two profiles
 * already have the same colours.
 */
#include "compositing/colourconvertedrows.h"

#include "compositing/colourconversion.h"
#include "compositing/colourprofile.h"

#include <lcms2.h>

namespace {

class ConvertedRows : public PictureRowSource
{
public:
    ConvertedRows(std::unique_ptr<PictureRowSource> rows, const QByteArray &to)
        : m_rows(std::move(rows))
        , m_to(to)
        , m_transform(m_rows->colourProfile(), TYPE_BGR_8, to, TYPE_BGR_8)
    {
    }
    QSize size() const override { return m_rows->size(); }
    QByteArray colourProfile() const override { return m_to; }
    std::optional<PictureDamage> damage() const override { return m_rows->damage(); }
    QString warning() const override { return m_rows->warning(); }
    void readRow(uchar *bgr) override
    {
        m_rows->readRow(bgr);
        // The same buffer serves as input and output, converting width pixels of 3-byte BGR.
        m_transform.convert(bgr, bgr, m_rows->size().width());
    }

private:
    // Declared before m_transform, so it is already moved in when the transform's initialiser
    // reads its profile.
    std::unique_ptr<PictureRowSource> m_rows;
    QByteArray m_to;
    RowColourTransform m_transform;
};

} // namespace

std::unique_ptr<PictureRowSource> ColourConvertedRows(std::unique_ptr<PictureRowSource> rows, const QByteArray &to)
{
    if (SameColourSpace(rows->colourProfile(), to))
        return rows;
    return std::make_unique<ConvertedRows>(std::move(rows), to);
}
