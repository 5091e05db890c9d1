#pragma once
// Whether the overlay's transparency is kept, remembered between runs as "KeepOverlayAlpha" ("1" or
// "0") in the program's settings store, beside the update settings.

#include <QString>

class OverlayAlphaSetting
{
public:
    // settingsFolder as for SettingsStore (empty: the user's config folder); the store is the one
    // named after productTitle.
    OverlayAlphaSetting(const QString &productTitle, const QString &settingsFolder);

    // Off when never set, and when the store cannot be read.
    bool load() const;
    // Throws std::runtime_error when the choice cannot be saved.
    void save(bool keep) const;

private:
    QString m_productTitle;
    QString m_settingsFolder;
};
