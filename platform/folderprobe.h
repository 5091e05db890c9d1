#pragma once
// Finds out whether the program may create files in a folder by trying it.

#include <QString>

// True when a new file "chk.tmp" could be created in folder (given with or without a trailing
// separator). The probe file is removed again; an existing "chk.tmp" makes the answer false and
// is left alone.
bool IsFolderWritable(const QString &folder);
