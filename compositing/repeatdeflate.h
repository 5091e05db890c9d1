#pragma once
// A deflate encoder for filtered picture rows: literals, runs of the byte before and long repeats
// from farther back, with Huffman codes made for each block. On a photograph's filtered rows most
// of what general LZ77 matching finds is a short run of zeros that costs more as a match than as
// literals; taking a run only when the last block's codes say it costs less, and farther repeats
// only when long, gives smaller files than zlib's level 9 at a fraction of its time, while flat or
// repeating graphics still shrink to little.

#include <QtGlobal>

#include <vector>

// Appends data, compressed, to out as raw deflate blocks (RFC 1951) that start on a byte boundary
// and end on one: a stream is any number of such pieces one after the other, the last with last
// set (its final block). A piece that is not the last ends with an empty stored block, as zlib's
// sync flush does, so the pieces of one stream can be made on several threads at once. Repeats
// never reach back into an earlier piece.
void deflateRepeats(const uchar *data, size_t length, bool last, std::vector<uchar> &out);
