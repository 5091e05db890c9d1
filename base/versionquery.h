#pragma once
// Looks up values in a version block (see app/versionblockwriter.h) by path, such as "\" for the
// fixed part or "\StringFileInfo\040904e4\CompanyName" for one text.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The raw value at path; path parts are separated by backslashes, empty parts are skipped and
// keys match without regard to case. Nothing when the path does not exist or the block is
// damaged along the way.
std::optional<QByteArrayView> queryVersionValue(QByteArrayView block, QStringView path);

// A text value, up to its terminating zero.
std::optional<QString> queryVersionText(QByteArrayView block, QStringView path);
