#pragma once
// Metafiles are drawn by our helper program, apart from this process: the libraries that read them
// are old C code, so a file made to crash them, hang them or exhaust their memory costs one failed
// load and never the program. The header is checked here first, so a file that declares a picture
// beyond the size policy is refused without starting anything.

#include "platform/helperprocess.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

enum class MetafileKind { Windows, Enhanced };

// The helper program's file name, as installed beside the programs or in their libexec folder.
inline constexpr char MetafileHelperName[] = "zentrova-metafile-helper";

// Memory and time for drawing one metafile: enough for a picture at the size policy's bound.
HelperLimits MetafileHelperLimits();

// The drawn picture (transparent where nothing is drawn). Throws std::runtime_error with a reason a
// person understands. An empty helperProgram means the installed one.
QImage ReadMetafileApart(QByteArrayView data, MetafileKind kind, const QString &helperProgram = {},
                         const HelperLimits &limits = MetafileHelperLimits());
