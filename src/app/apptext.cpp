/*
 * Builds user-visible strings from a file name or an error, as plain functions that keep no state.
 */
#include "apptext.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace AppText {

QString titleFor(const QString &programFile)
{
    QString title = QFileInfo(programFile).fileName().section(QLatin1Char('.'), 0, 0);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title;
}

QString messageText(const QString &message)
{
    // The comparison is by character code: "failed" gets its full stop, while text ending in '!'
    // or ')' stays as it is, since both sort below '.'.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString startupErrorText(const QString &kind, const QString &message)
{
    const QString module = QCoreApplication::instance()
            ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
            : QStringLiteral("glimo");
    const auto location = quintptr(&startupErrorText) & 0xffffffffu;
    const QString text = message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
    // All four strings go into one arg() call, so a "%1" inside the message is shown as it stands
    // and not replaced in turn.
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4")
        .arg(kind, module, QStringLiteral("%1").arg(location, 8, 16, QLatin1Char('0')).toUpper(), text);
}

} // namespace AppText
