/*
 * Keeps one product's settings as text in group "Settings" of an INI file whose path the
 * constructor fixes; each read and write opens its own QSettings on that path, so the object holds
 * nothing but the path. Integers travel as decimal text through the text methods, and read or
 * write errors surface as std::runtime_error.
 */
#include "online/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

namespace {

const QString keyPath = QStringLiteral("SOFTWARE/Microsoft/VS/ServiceModules/");
const QString section = QStringLiteral("Settings");

} // namespace

SettingsStore::SettingsStore(const QString &storeName, const QString &settingsFolder)
{
    const QString folder = settingsFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               : settingsFolder;
    // For folder "/home/u/.config" and store name "abc", the path is "/home/u/.config/" followed
    // by keyPath and "abc.ini".
    m_filePath = QDir(folder).filePath(keyPath + storeName + QStringLiteral(".ini"));
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const QString &storeName, const QString &settingsFolder)
{
    return std::make_unique<SettingsStore>(storeName, settingsFolder);
}

// Each call works on its own QSettings: the store is made on the update-check worker and used
// later on the main thread, and QSettings objects must not wander between threads.
QString SettingsStore::ReadText(const QString &name, const QString &defaultValue) const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.beginGroup(section);
    if (!settings.contains(name))
        return defaultValue;
    const QVariant value = settings.value(name);
    // A plain INI value comes back as a QString; anything QSettings parses into another type fails
    // here instead of being converted.
    if (value.typeId() != QMetaType::QString) {
        throw std::runtime_error("The setting \"" + name.toStdString() + "\" in " + m_filePath.toStdString()
                                 + " is not stored as text");
    }
    return value.toString();
}

int SettingsStore::ReadInteger(const QString &name, int defaultValue) const
{
    bool ok = false;
    // ReadText's exception passes through; a missing value gives empty text, which fails toInt, so
    // "missing" and "abc" both give defaultValue.
    const int value = ReadText(name).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

void SettingsStore::WriteText(const QString &name, const QString &value)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.beginGroup(section);
    settings.setValue(name, value);
    // sync() writes the file now, so status() reports on this write rather than on a later one.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw std::runtime_error("The setting \"" + name.toStdString() + "\" could not be saved in "
                                 + m_filePath.toStdString());
    }
}

void SettingsStore::WriteInteger(const QString &name, int value)
{
    WriteText(name, QString::number(value));
}
