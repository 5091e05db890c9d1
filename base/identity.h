#pragma once
// The product's identity texts, written once while the main window is created and only read
// afterwards (by the windows and by the update-check worker).

#include <QString>

struct AppIdentity {
    QString companyName;
    QString productName;
    QString productTitle;   // company name + " - " + product name
    QString versionString;  // "major.minor" of the running program's file version
    QString workFolder;     // folder for working files, always ending in the path separator
};

// The process-wide identity; empty texts until start-up has set it.
const AppIdentity &appIdentity();
void setAppIdentity(const AppIdentity &identity);

inline const QString &CompanyName() { return appIdentity().companyName; }
inline const QString &ProductName() { return appIdentity().productName; }
inline const QString &ProductTitle() { return appIdentity().productTitle; }
inline const QString &VersionString() { return appIdentity().versionString; }
inline const QString &WorkFolder() { return appIdentity().workFolder; }
