/*
 * Picks a translation from environment variables and the .qm files in a folder, then loads it.
 * load() gathers both inputs, choose() settles the locale and the ordered list of wishes, and
 * match() finds the file for one wish. Wishes and file names go through the same parser, so they
 * compare part by part. An empty result stands for English.
 */
#include "languagechoice.h"

#include <QDir>
#include <QTranslator>

namespace {

struct Language
{
    QString language; // "pt"
    QString region;   // "BR", or empty
    QString modifier; // "latin" of "sr_RS@latin", or empty
};

// "pt_BR.UTF-8", "sr_RS@latin", "de"
Language parsed(const QString &name)
{
    // Cut from the right, the modifier and then the encoding: "sr_RS.UTF-8@latin" leaves "sr_RS"
    // to split into language and region.
    Language parts;
    QString rest = name;
    if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0) {
        parts.modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0)
        rest.truncate(dot);
    parts.language = rest.section(QLatin1Char('_'), 0, 0);
    parts.region = rest.section(QLatin1Char('_'), 1);
    return parts;
}

bool isPosix(const QString &locale)
{
    return locale == QLatin1String("C") || locale == QLatin1String("POSIX");
}

// Regions that write their language otherwise than the language's other regions do, and so take
// no other region's translation: Chinese in traditional characters.
bool writesApart(const Language &wanted)
{
    if (wanted.language != QLatin1String("zh"))
        return false;
    static const QStringList traditional = {QStringLiteral("TW"), QStringLiteral("HK"), QStringLiteral("MO")};
    return traditional.contains(wanted.region) || wanted.modifier.compare(QLatin1String("hant"), Qt::CaseInsensitive) == 0;
}

// The translation for one language, or none.
QString match(const Language &wanted, const QStringList &translations)
{
    if (!wanted.region.isEmpty()) {
        const QString full = wanted.language + QLatin1Char('_') + wanted.region;
        if (translations.contains(full))
            return full;
    }
    if (translations.contains(wanted.language))
        return wanted.language;
    // zh_TW comes this far when neither zh_TW nor zh is there, and gets nothing rather than zh_CN.
    if (writesApart(wanted))
        return {};
    for (const QString &translation : translations) {
        const Language other = parsed(translation);
        // The candidate is tested as well: with zh_TW alone on offer, plain zh finds nothing.
        if (other.language == wanted.language && !writesApart(other))
            return translation;
    }
    return {};
}

} // namespace

LanguageChoice::Environment LanguageChoice::Environment::current()
{
    return {qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
            qEnvironmentVariable("LANG")};
}

QString LanguageChoice::choose(const Environment &environment, const QStringList &translations)
{
    QString locale = environment.lcAll;
    if (locale.isEmpty())
        locale = environment.lcMessages;
    if (locale.isEmpty())
        locale = environment.lang;
    if (locale.isEmpty() || isPosix(locale))
        return {};

    QStringList wanted = environment.language.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (wanted.isEmpty())
        wanted.append(locale);
    // Sorted so that the fallback to another region does not depend on the order of the given
    // list.
    QStringList sorted = translations;
    sorted.sort();
    // With LANGUAGE "fr:pt:de" and translations de and pt_BR, fr finds nothing, pt takes pt_BR and
    // de is not tried.
    for (const QString &name : std::as_const(wanted)) {
        const Language language = parsed(name);
        // "C.UTF-8" passes the exact test above and is caught here, once parsing has cut it to
        // "C".
        if (language.language == QLatin1String("en") || isPosix(language.language))
            return {};
        if (const QString found = match(language, sorted); !found.isEmpty())
            return found;
    }
    return {};
}

QStringList LanguageChoice::translationsIn(const QString &folder, const QString &prefix)
{
    const QString suffix = QStringLiteral(".qm");
    QStringList translations;
    // "glimo_pt_BR.qm" has 14 characters: less 6 of prefix and 3 of suffix, the 5 of "pt_BR"
    // remain.
    for (const QString &file : QDir(folder).entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files))
        translations.append(file.mid(prefix.size(), file.size() - prefix.size() - suffix.size()));
    return translations;
}

bool LanguageChoice::load(QTranslator &translator, const QString &folder, const QString &prefix)
{
    const QString chosen = choose(Environment::current(), translationsIn(folder, prefix));
    return !chosen.isEmpty() && translator.load(prefix + chosen, folder);
}
