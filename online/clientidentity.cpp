#include "online/clientidentity.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSysInfo>

namespace {

// The machine id must not travel over the network as it is (machine-id(5)), so the service gets
// a GUID derived from it and this program's own id, the way systemd derives application-specific
// ids. Not a secret: it only keeps our GUID apart from other programs' ids.
const QByteArray applicationId = QByteArray::fromHex("45a177b323704f208640ef070340eeab");

QString guidText(const QByteArray &bytes)
{
    const QByteArray hex = bytes.toHex();
    return QString::fromLatin1(hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4)
                               + '-' + hex.mid(20, 12));
}

} // namespace

QString StoreName(const QString &title)
{
    QByteArray ascii;
    for (const char32_t character : title.toUcs4())
        ascii.append(character > 127 ? '?' : static_cast<char>(character));
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex().toUpper());
}

QString MachineGuid()
{
    const QByteArray machineId = QSysInfo::machineUniqueId();
    if (machineId.isEmpty())
        return {};
    static const QRegularExpression hex128(QStringLiteral("^[0-9a-fA-F]{32}$"));
    const QByteArray key = hex128.match(QString::fromLatin1(machineId)).hasMatch() ? QByteArray::fromHex(machineId)
                                                                                   : machineId;
    QByteArray id = QMessageAuthenticationCode::hash(applicationId, key, QCryptographicHash::Sha256).left(16);
    // Mark it as a random (version 4) UUID, as systemd does for its derived ids.
    id[6] = static_cast<char>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<char>((id[8] & 0x3F) | 0x80);
    return guidText(id);
}

QString LocaleName(const QLocale &locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QStringLiteral("xx");
    QString name = locale.name();
    name.replace(u'_', u'-');
    return name.isEmpty() ? QStringLiteral("xx") : name;
}

QString LocaleName()
{
    return LocaleName(QLocale::system());
}

QString OsDescription(const OsFacts &facts)
{
    // One multi-argument arg() call, so that a "%1" inside the product name stays as it is.
    const QString edition = facts.is64Bit ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition");
    const QString major = QString::number(facts.majorVersion);
    const QString minor = QString::number(facts.minorVersion);
    const QString build = QString::number(facts.buildNumber);
    if (facts.servicePack == 0)
        return QStringLiteral("%1 (Version %2.%3, Build %4, %5)").arg(facts.productName, major, minor, build, edition);
    return QStringLiteral("%1 Service Pack %2 (Version %3.%4, Build %5, %6)")
        .arg(facts.productName, QString::number(facts.servicePack), major, minor, build, edition);
}

QString OsDescription()
{
    OsFacts facts;
    facts.productName = QSysInfo::prettyProductName();
    // The kernel's numbers ("6.1.0-18-amd64") stand in for the system's version and build.
    static const QRegularExpression versionNumbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch numbers = versionNumbers.match(QSysInfo::kernelVersion());
    facts.majorVersion = numbers.captured(1).toInt();
    facts.minorVersion = numbers.captured(2).toInt();
    facts.buildNumber = numbers.captured(3).toInt();
    // The system's architecture, not the program's: a 32-bit build on a 64-bit kernel says 64-bit.
    const QString architecture = QSysInfo::currentCpuArchitecture();
    facts.is64Bit = architecture.contains(QLatin1String("64")) || architecture == QLatin1String("s390x")
                    || architecture == QLatin1String("sparcv9");
    return OsDescription(facts);
}
