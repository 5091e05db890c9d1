/*
 * Builds an AppIdentity from a program file's version block and leaves workFolder empty.
 */
#include "base/programidentity.h"

#include "base/versioninfo.h"

AppIdentity ReadProgramIdentity(const QString &programFile)
{
    TEXEVersionData versionData;
    ReadVersionInfo(programFile, versionData);

    AppIdentity identity;
    identity.companyName = versionData.CompanyName;
    identity.productName = versionData.ProductName;
    // ReadVersionInfo has already raised for a file without a version block, so "65535.65535"
    // appears only when the fixed part is missing or damaged.
    identity.versionString = FormatVersionString(ReadFileVersionMS(programFile));
    identity.productTitle = identity.companyName + QStringLiteral(" - ") + identity.productName;
    return identity;
}
