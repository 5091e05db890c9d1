#pragma once
// Reads the version block that the build puts into an executable, as raw bytes from the file on
// disk. Interpreting the bytes is the core's job (app/versionquery.h).

#include "platform/oserror.h"

#include <QByteArray>
#include <QString>

// Raises OSError when the file cannot be read, is not an executable of this system, or has no
// version block.
QByteArray readVersionBlock(const QString &fileName);

// The error for an executable that carries no usable version block.
OSError missingVersionBlockError();
