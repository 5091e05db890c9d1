#pragma once
// Whether the overlay's transparency is kept, remembered between runs with the user's other choices
// (RememberedSettings). Earlier versions kept it as "KeepOverlayAlpha" ("1" or "0") in the update
// check's settings store, the one named after the product: a choice found only there is read once
// and carried over, so nobody loses it.

#include <QString>

class RememberedSettings;

class OverlayAlphaSetting
{
public:
    // productTitle and settingsFolder name the old store as SettingsStore does (an empty folder:
    // the user's config folder).
    OverlayAlphaSetting(RememberedSettings &remembered, const QString &productTitle, const QString &settingsFolder);

    // Off when never chosen.
    bool load() const;
    void save(bool keep) const;

private:
    RememberedSettings &m_remembered;
    QString m_productTitle;
    QString m_settingsFolder;
};
