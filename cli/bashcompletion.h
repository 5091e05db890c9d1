#pragma once
// zentrova-cli's bash completion script, made from the table of commands and options when the
// program is built: after a command it offers that command's options only, a file name after an
// option that takes one, nothing after one that takes a number, and pictures or a manifest as the
// command's operands.

#include <QString>

QString bashCompletionScript();
