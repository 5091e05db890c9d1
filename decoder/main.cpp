// zentrova-decoder: see decoderhelper.h.

#include "decoder/decoderhelper.h"

int main(int argc, char *argv[]) { return RunDecoderHelper(argc, argv, {}); }
