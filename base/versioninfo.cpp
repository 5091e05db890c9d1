/*
 * Reads a program's version texts and its fixed file version through readVersionBlock and the path
 * queries of versionquery.h. The texts come from the string table named by the first Translation
 * entry, with one query per row of fields, which pairs a TEXEVersionData member with its entry
 * name. ReadFileVersionMS turns every failure into nothing instead of raising.
 */
#include "base/versioninfo.h"

#include "base/versionblockwriter.h"
#include "base/versionquery.h"
#include "platform/versionblock.h"

#include <QtEndian>

namespace {

struct Field {
    QString TEXEVersionData::*member;
    const char16_t *entry;
};

const Field fields[] = {
    {&TEXEVersionData::CompanyName, u"\\CompanyName"},
    {&TEXEVersionData::FileDescription, u"\\FileDescription"},
    {&TEXEVersionData::FileVersion, u"\\FileVersion"},
    {&TEXEVersionData::InternalName, u"\\InternalName"},
    {&TEXEVersionData::LegalCopyright, u"\\LegalCopyright"},
    {&TEXEVersionData::LegalTrademarks, u"\\LegalTrademarks"},
    {&TEXEVersionData::OriginalFileName, u"\\OriginalFileName"},
    {&TEXEVersionData::ProductName, u"\\ProductName"},
    {&TEXEVersionData::ProductVersion, u"\\ProductVersion"},
    {&TEXEVersionData::Comments, u"\\Comments"},
    {&TEXEVersionData::PrivateBuild, u"\\PrivateBuild"},
    {&TEXEVersionData::SpecialBuild, u"\\SpecialBuild"},
};

}  // namespace

void ReadVersionInfo(const QString &fileName, TEXEVersionData &data)
{
    ReadVersionInfoFromBlock(readVersionBlock(fileName), data);
}

void ReadVersionInfoFromBlock(QByteArrayView block, TEXEVersionData &data)
{
    const std::optional<QByteArrayView> translation = queryVersionValue(block, u"\\VarFileInfo\\Translation\\");
    // Fewer than four bytes cannot hold a language and code page pair, so the block counts as
    // missing.
    if (!translation || translation->size() < 4)
        throw missingVersionBlockError();
    const quint16 language = qFromLittleEndian<quint16>(translation->constData());
    const quint16 codePage = qFromLittleEndian<quint16>(translation->constData() + 2);

    // Example: language 0x0409 with code page 0x04E4 gives "\StringFileInfo\040904e4". Lower case
    // still matches, because keys compare without regard to case.
    const QString table = QStringLiteral("\\StringFileInfo\\") + QString::asprintf("%.4x%.4x", language, codePage);
    for (const Field &field : fields) {
        // Each field is looked up on its own, so one missing entry does not stop the others.
        if (std::optional<QString> text = queryVersionText(block, QString(table).append(QStringView(field.entry))))
            data.*field.member = std::move(*text);
    }
}

std::optional<quint32> ReadFileVersionMS(const QString &fileName)
{
    QByteArray block;
    try {
        block = readVersionBlock(fileName);
    } catch (const OSError &) {
        return std::nullopt;
    }
    const std::optional<QByteArrayView> fixed = queryVersionValue(block, u"\\");
    // The signature check rejects a root value that is long enough but is not a fixed version
    // part.
    if (!fixed || fixed->size() < versionblock::fixedInfoSize
        || qFromLittleEndian<quint32>(fixed->constData()) != versionblock::fixedInfoSignature)
        return std::nullopt;
    // After the signature and the layout version, bytes 8 to 11 hold the high half of the file
    // version.
    return qFromLittleEndian<quint32>(fixed->constData() + 8);
}

QString FormatVersionString(std::optional<quint32> fileVersionMS)
{
    // A missing version becomes 0xFFFFFFFF, which prints as "65535.65535".
    const quint32 version = fileVersionMS.value_or(0xFFFFFFFF);
    return QString::asprintf("%u.%u", version >> 16, version & 0xFFFF);
}
