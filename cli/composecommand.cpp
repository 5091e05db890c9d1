#include "cli/composecommand.h"

#include "cli/clipictures.h"
#include "compositing/graphicsaver.h"

#include <utility>

void RunComposeCommand(const CliRequest &request, const CliWarnings &warn)
{
    QImage preview = CliPictures::composeOnce(request, warn);
    stopIfInterrupted();
    SaveGraphicAs(std::move(preview), exportFormatForFileName(request.output), request.output);
}
