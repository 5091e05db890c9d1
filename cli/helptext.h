#pragma once
// The text of zentrova-cli --help, made from the table of commands and options; its usage lines
// are in the form help2man makes the manual page's synopsis from.

#include <QString>

QString helpText();
