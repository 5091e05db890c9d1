#pragma once
// The text of the application-wide error box.

#include <QString>

// The application's title: the error box's caption.
inline constexpr char ApplicationTitle[] = "Zentrova";

// The message as the error box shows it: "." appended when its last character comes after "." in
// character-code order (so "Failed" gets a point, while "Done." or "Why?" are left alone).
QString ErrorBoxText(const QString &message);
