#pragma once
// Every format loader of the decoding helper, by the name pictureformats.cpp gives it.

#include "decoder/formatloader.h"

#include <QByteArrayView>

#include <vector>

struct NamedLoader {
    const char *name;
    const FormatLoader *loader;
};

// In the order a file read by its content is offered to them.
const std::vector<NamedLoader> &FormatLoaders();

// Null when no loader has that name.
const FormatLoader *FormatLoaderNamed(QByteArrayView name);

// The first loader that recognises head; null when none does.
const FormatLoader *FormatLoaderFor(QByteArrayView head);

// For a test build of the helper: one more loader, offered last.
void AddFormatLoader(const char *name, const FormatLoader &loader);
