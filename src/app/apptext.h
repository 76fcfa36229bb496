#pragma once

#include <QString>

// The texts the program shows to the user.
namespace AppText {

// The file name up to its first dot, all but its first letter in lower case: "glimo" -> "glimo",
// "GLIMO.bin" -> "Glimo", "my.panel" -> "my".
QString titleFor(const QString &programFile);
// An error's message as shown to the user: a full stop is added after a letter or digit.
QString messageText(const QString &message);
// The text of the box for an error that escapes the start-up, naming the running program.
QString startupErrorText(const QString &kind, const QString &message);

} // namespace AppText
