/*
 * Keeps the remembered choices in one INI file whose path is fixed when the object is made. Each
 * read and write opens its own QSettings on that path, inside the "Remembered" group, so nothing
 * is held in memory between calls; a write first creates the file's folder.
 */
#include "app/rememberedsettings.h"

#include "buildconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString section = QStringLiteral("Remembered");

} // namespace

RememberedSettings::RememberedSettings(const QString &settingsFolder)
{
    // An empty folder falls back to the user's general config location.
    const QString folder = settingsFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               : settingsFolder;
    // The file sits in a folder named after the company, and is named after the product, both
    // taken from the build configuration.
    m_filePath = QDir(folder).filePath(QString::fromUtf8(BuildConfig::CompanyName) + QLatin1Char('/')
                                       + QString::fromUtf8(BuildConfig::ProductName) + QStringLiteral(".conf"));
}

// Each call opens the file anew, so two windows (or two runs) see each other's latest choice.
QString RememberedSettings::text(const char *key) const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.beginGroup(section);
    // A key that was never written yields an invalid QVariant, so the caller gets an empty string.
    return settings.value(QLatin1String(key)).toString();
}

void RememberedSettings::setValue(const char *key, const QVariant &value)
{
    // Makes the folder before the first write so the file has somewhere to be created.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.beginGroup(section);
    // QSettings writes the change out no later than when settings is destroyed at the end of this
    // function.
    settings.setValue(QLatin1String(key), value);
}

QString RememberedSettings::pictureFolder() const { return text("PictureFolder"); }

void RememberedSettings::rememberPicture(const QString &pictureFile)
{
    // Only the picture's folder is kept; absolutePath also turns a relative name into a full one.
    setValue("PictureFolder", QFileInfo(pictureFile).absolutePath());
}

QString RememberedSettings::imageExportFile() const { return text("ImageExportFile"); }

void RememberedSettings::setImageExportFile(const QString &fileName) { setValue("ImageExportFile", fileName); }

QString RememberedSettings::videoExportFile() const { return text("VideoExportFile"); }

void RememberedSettings::setVideoExportFile(const QString &fileName) { setValue("VideoExportFile", fileName); }

std::optional<bool> RememberedSettings::keepOverlayAlpha() const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.beginGroup(section);
    const QVariant value = settings.value(QStringLiteral("KeepOverlayAlpha"));
    // An absent key is told apart from a stored false, so "never chosen" stays distinct.
    if (!value.isValid())
        return std::nullopt;
    return value.toBool();
}

void RememberedSettings::setKeepOverlayAlpha(bool keep) { setValue("KeepOverlayAlpha", keep); }

QByteArray RememberedSettings::windowGeometry() const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.beginGroup(section);
    // An absent key gives an empty array, which the caller takes as no saved geometry.
    return settings.value(QStringLiteral("WindowGeometry")).toByteArray();
}

void RememberedSettings::setWindowGeometry(const QByteArray &geometry) { setValue("WindowGeometry", geometry); }
