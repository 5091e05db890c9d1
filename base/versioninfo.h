#pragma once
// Reads the version information of an executable file: its twelve version texts and the
// "major.minor" of its fixed file version.

#include <QByteArrayView>
#include <QString>

#include <optional>

struct TEXEVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// Fills data from the string table of the file's first translation. An entry the file lacks
// leaves its field as it was. Raises OSError (platform/oserror.h) when the file cannot be read
// or has no version block.
void ReadVersionInfo(const QString &fileName, TEXEVersionData &data);

// The same for a version block already in memory.
void ReadVersionInfoFromBlock(QByteArrayView block, TEXEVersionData &data);

// The high half of the fixed file version (major << 16 | minor); nothing when it cannot be read.
std::optional<quint32> ReadFileVersionMS(const QString &fileName);

// "major.minor" of that half, and "65535.65535" when there is none.
QString FormatVersionString(std::optional<quint32> fileVersionMS);
