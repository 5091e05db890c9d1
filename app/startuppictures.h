#pragma once
// The pictures named on the window program's command line, loaded as Image #1 and Image #2 once
// the window has composed its first preview, through the same loads as the Load buttons.

#include <QStringList>

class TAppForm;

// An error is shown in the error box, as for a load from the dialog; the other picture is still
// loaded. Files named past the first two (notLoaded) are listed in the status panel.
void LoadStartupPictures(TAppForm &form, const QStringList &pictures, const QStringList &notLoaded = {});
