#include "cli/composecommand.h"

#include "cli/clipictures.h"
#include "compositing/graphicsaver.h"

#include <utility>

void RunComposeCommand(const CliRequest &request, const CliWarnings &warn)
{
    ComposedPicture composed = CliPictures::composeOnce(request, warn);
    stopIfInterrupted();
    SaveGraphicAs(std::move(composed.picture), exportFormatForFileName(request.output), request.output, SavePurpose::Keep,
                  {composed.iccProfile, request.quality});
}
