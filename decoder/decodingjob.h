#pragma once
// What a child of the decoding helper does with one job: it locks itself down (sandbox.h) before
// it reads a byte, decodes the one picture it was given as an open file with the loader the
// request names (or the one that recognises the content), and answers on its socket with the
// picture in a sealed memory file, its rows, or the reason it has none (decoderprotocol.h). Then
// it ends; nothing of it is left for the next picture.

#include <QByteArrayView>

// Returns the child's exit status. lockDown is false only in a test build asked to show what the
// same child does without its sandbox.
int RunDecodingJob(int file, int reply, QByteArrayView request, bool lockDown);
