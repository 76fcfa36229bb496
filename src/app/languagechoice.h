#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

// Which of the program's translations to speak, chosen as the desktop's gettext programs choose
// theirs: the first language of LANGUAGE (a colon-separated list) that has a translation, else
// the locale's language, the locale being the first set of LC_ALL, LC_MESSAGES and LANG; in the
// "C" or "POSIX" locale LANGUAGE is not looked at. A language with a region takes the region's
// translation, else the language's own, else another region's of the same language and writing
// (pt_PT and pt reach pt_BR, zh_SG and zh reach zh_CN; zh_TW, zh_HK and zh_MO, written in
// traditional characters, do not). English, the program's own language, ends the search.
class LanguageChoice
{
public:
    struct Environment
    {
        QString language; // LANGUAGE
        QString lcAll;
        QString lcMessages;
        QString lang;

        static Environment current();
    };

    // The translation to load, one of those given ("de", "pt_BR"), or empty for English.
    static QString choose(const Environment &environment, const QStringList &translations);

    // The languages of the files <prefix><language>.qm in the folder.
    static QStringList translationsIn(const QString &folder, const QString &prefix);

    // Loads the current environment's choice among the files <prefix><language>.qm in the folder;
    // false where the choice is English or the file does not load.
    static bool load(QTranslator &translator, const QString &folder = QStringLiteral(":/i18n"),
                     const QString &prefix = QStringLiteral("glimo_"));
};
