#pragma once
// Chooses the folder for the program's working files (video frames, the encoder copy).

#include <QString>

// programFolder when a file can be created there, otherwise appDataFolder/companyName/productName,
// whose two levels are created here when missing (failures are not reported; a later write
// there fails instead). An empty appDataFolder stands for the system's temporary folder. The
// result always ends in '/'.
QString ChooseWorkFolder(const QString &programFolder, const QString &appDataFolder, const QString &companyName,
                         const QString &productName);
