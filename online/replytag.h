#pragma once
// Reads one value out of a reply line written as <tag>value</tag>.

#include <QString>

// The text between "<" + lower-case tag + ">" at the very start of the line and the matching
// closing tag at its very end; empty text otherwise. The line is compared as it is (no trimming,
// letter case counts).
QString ExtractTag(const QString &line, const QString &tag);
