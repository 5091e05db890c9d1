#pragma once
// Chooses the folder for the program's working files (video frames, the encoder copy).

#include <QString>

// programFolder when a file can be created there and it is no system location, otherwise
// appDataFolder/companyName/productName, created here with every missing level (failures are not
// reported; a later write there fails instead). A program folder under /usr, or the one the
// program is installed to (installedProgramFolder), is a system location: an installed program
// never litters its own folder, even when it may write there. An empty appDataFolder stands for
// the system's temporary folder. The result always ends in '/'.
QString ChooseWorkFolder(const QString &programFolder, const QString &appDataFolder, const QString &companyName,
                         const QString &productName, const QString &installedProgramFolder = QString());
