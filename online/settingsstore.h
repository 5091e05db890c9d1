#pragma once
// The per-user settings of the update check: one store per product, its values kept as text in
// the section "Settings".
//
// The store is an INI file whose path mirrors the registry key the program uses on Windows:
// <settings folder>/SOFTWARE/Microsoft/VS/ServiceModules/<store name>.ini, group [Settings].
// Every value is written as plain text. A value that reads back as anything but text (a number or
// other value serialised by QSettings as "@Variant(...)", "@ByteArray(...)", an unquoted list such
// as "1, 2") counts as stored with another type: reading it raises.

#include <QString>

#include <memory>

class SettingsStore
{
public:
    // Opens the store named storeName, creating its folders when they are missing; the settings
    // file itself appears with the first write. An empty settingsFolder means the user's config
    // folder. A folder that cannot be made is not reported here: reads then give their defaults
    // and writes raise.
    explicit SettingsStore(const QString &storeName, const QString &settingsFolder = {});

    static std::unique_ptr<SettingsStore> Open(const QString &storeName, const QString &settingsFolder = {});

    // The value's text; defaultValue when the section or the value is missing.
    QString ReadText(const QString &name, const QString &defaultValue = {}) const;
    // The value's text read as a decimal integer; defaultValue when missing or not a number.
    int ReadInteger(const QString &name, int defaultValue) const;
    // Both raise std::runtime_error when the value cannot be saved.
    void WriteText(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);

    QString filePath() const { return m_filePath; }

private:
    QString m_filePath;
};
