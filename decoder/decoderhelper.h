#pragma once
// zentrova-decoder: the program every picture read from outside is decoded in. Started by the
// program (compositing/decoderclient.h) once, when the first picture is loaded, it loads the
// decoders and what they need, gives up the file system and the network, and then serves as a fork
// server (platform/forkserver.h): each picture is decoded in a fresh child that locks itself down
// before it reads a byte (decodingjob.h). The newer formats and metafiles, whose decoders are
// modules of their own (loadermodule.h), are handed to a server of the same kind for each, which
// loads its module (and for metafiles the fonts) when the first such picture comes.

struct DecoderHelperOptions {
    // A test build may be asked (--unlocked) to run its children without the lock-down, to show
    // that what the sandbox stops would otherwise have happened. The installed helper never is.
    bool honourUnlocked = false;
};

int RunDecoderHelper(int argc, char **argv, const DecoderHelperOptions &options);
