#include "cli/composecommand.h"

#include "cli/clipictures.h"

void RunComposeCommand(const CliRequest &request, const CliWarnings &warn, RepeatedPictures *repeated)
{
    CliPictures::composeAndSave(request, warn, repeated);
}
