#pragma once
// The product identity texts of a program file, read from its version block: what the window's
// caption and the command line's --version show.

#include "base/identity.h"

// Company, product, title and version of programFile; the work folder is left empty. Raises
// OSError when the file has no readable version block.
AppIdentity ReadProgramIdentity(const QString &programFile);
