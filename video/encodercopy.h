#pragma once
// Puts the encoder that ships beside our executable into the work folder, where the command
// interpreter finds it first. Without one there, the system's encoder on the search path is used.

#include <QString>

// Replaces an older copy. Does nothing when programFolder holds no encoder or is the work folder
// itself; raises std::runtime_error when a present encoder cannot be copied.
void copyEncoderToWorkFolder(const QString &programFolder, const QString &workFolder);
