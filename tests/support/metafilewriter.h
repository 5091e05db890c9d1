#pragma once
// Writes small Windows metafiles for the loader tests, record by record: a 200 x 100 picture with a
// red rectangle on its left half and a blue ellipse filling its right half, the rest left empty.

#include <QByteArray>

// A placeable WMF of 200 x 100 units at 96 units per inch.
QByteArray makeTestWmf();
// An EMF whose frame is 200 x 100 pixels at 96 pixels per inch.
QByteArray makeTestEmf();
