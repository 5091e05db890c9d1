#pragma once
// libtiff prints its warnings and errors on standard error by itself, from inside Qt's TIFF plugin.
// Its handlers are process-wide: ours drop the warnings (the picture loads all the same) and keep
// the thread's last error, which the loader gives as the reason when a TIFF picture fails; a
// failed write is said by the saver's own message.

#include <QString>

// Installs the handlers (once) and forgets the calling thread's last error.
void CatchTiffMessages();

// The calling thread's last libtiff error since CatchTiffMessages, empty when there was none.
QString LastTiffError();
