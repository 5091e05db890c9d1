#pragma once
// zentrova-cli compose: the preview written as a picture file, as "Export to Image..." writes it.

#include "cli/clipictures.h"
#include "cli/commandline.h"

// Throws std::runtime_error naming the file that failed, or Interrupted before the file is written.
// A file that is written is complete: an existing one is replaced only then. A picture that loads
// all the same but is damaged goes to warn. With repeated, pictures read before are decoded once.
void RunComposeCommand(const CliRequest &request, const CliWarnings &warn = {}, RepeatedPictures *repeated = nullptr);
