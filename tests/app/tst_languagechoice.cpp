/*
 * Tests how the interface language is picked from the locale variables, and whether the catalogue
 * picked can be loaded. The choice table writes the variables as one line of text, parsed into a
 * struct, so its rows leave the process's environment alone. The loading test sets the real
 * variables instead, since load is given none, and then asks Qt for a translated string. The
 * choices are made among the catalogues built into the program, so adding one can change what a
 * row should expect.
 */
#include "languagechoice.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

namespace {

const QString Folder = QStringLiteral(":/i18n");
const QString Prefix = QStringLiteral("glimo_");

// "LANG=de_DE.UTF-8 LANGUAGE=fr:it" as the four variables; those not named are unset.
LanguageChoice::Environment environment(const QString &settings)
{
    LanguageChoice::Environment result;
    for (const QString &setting : settings.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Cut at the first equals sign, so "LC_ALL=" gives an empty value and any later sign stays
        // in the value. Settings are split at spaces, so a value cannot hold one.
        const QString name = setting.section(QLatin1Char('='), 0, 0);
        const QString value = setting.section(QLatin1Char('='), 1);
        // A name not handled below stops the whole run, so a misspelt variable in a row cannot
        // pass for an unset one.
        if (name == QLatin1String("LANGUAGE"))
            result.language = value;
        else if (name == QLatin1String("LC_ALL"))
            result.lcAll = value;
        else if (name == QLatin1String("LC_MESSAGES"))
            result.lcMessages = value;
        else if (name == QLatin1String("LANG"))
            result.lang = value;
        else
            qFatal("not a language variable: %s", qPrintable(name));
    }
    return result;
}

} // namespace

class TestLanguageChoice : public QObject
{
    Q_OBJECT

private slots:
    void everyLanguageIsBuiltIn();
    void choice_data();
    void choice();
    void eachLanguageLoads_data();
    void eachLanguageLoads();
};

// The program carries a catalogue for each language of po/LINGUAS, and no other.
void TestLanguageChoice::everyLanguageIsBuiltIn()
{
    QStringList builtIn = LanguageChoice::translationsIn(Folder, Prefix);
    // The lists are compared element by element, so both are sorted. Duplicates count, and a
    // doubled space in GLIMO_LANGUAGES would fail too, as split keeps empty parts.
    builtIn.sort();
    QStringList listed = QStringLiteral(GLIMO_LANGUAGES).split(QLatin1Char(' '));
    listed.sort();
    QCOMPARE(builtIn, listed);
}

void TestLanguageChoice::choice_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("chosen"); // empty: English

    const QString english;
    // The locale's language, with or without region, codeset and modifier.
    QTest::newRow("Italian") << "LANG=it_IT.UTF-8" << "it";
    QTest::newRow("no codeset") << "LANG=de_DE" << "de";
    QTest::newRow("another codeset") << "LANG=ja_JP.eucJP" << "ja";
    QTest::newRow("language alone") << "LANG=cs" << "cs";
    QTest::newRow("the region's own") << "LANG=pt_BR.UTF-8" << "pt_BR";
    QTest::newRow("English") << "LANG=en_GB.UTF-8" << english;
    QTest::newRow("no translation") << "LANG=eo.UTF-8" << english;
    QTest::newRow("a modifier without translation") << "LANG=sr_RS.UTF-8@latin" << english;
    // A region without a translation of its own takes its language's.
    QTest::newRow("de_AT: German") << "LANG=de_AT.UTF-8" << "de";
    QTest::newRow("fr_CA: French") << "LANG=fr_CA.UTF-8" << "fr";
    QTest::newRow("es_MX: Spanish") << "LANG=es_MX.UTF-8" << "es";
    QTest::newRow("nl_BE: Dutch") << "LANG=nl_BE.UTF-8" << "nl";
    // Neither pt_PT nor plain pt has a catalogue, so the choice goes to another region of the same
    // language.
    QTest::newRow("pt_PT: the only Portuguese") << "LANG=pt_PT.UTF-8" << "pt_BR";
    QTest::newRow("pt: the only Portuguese") << "LANG=pt" << "pt_BR";
    QTest::newRow("zh_SG: simplified characters") << "LANG=zh_SG.UTF-8" << "zh_CN";
    QTest::newRow("zh: simplified characters") << "LANG=de_DE.UTF-8 LANGUAGE=zh" << "zh_CN";
    // Traditional characters are not given simplified ones unless the list asks for them.
    QTest::newRow("zh_TW: English") << "LANG=zh_TW.UTF-8" << english;
    QTest::newRow("zh_HK: English") << "LANG=zh_HK.UTF-8" << english;
    QTest::newRow("zh_MO: English") << "LANG=zh_MO.UTF-8" << english;
    // zh_TW finds nothing and is skipped, without ending the search as English would; the next
    // entry matches.
    QTest::newRow("zh_TW, then zh_CN asked for") << "LANG=zh_TW.UTF-8 LANGUAGE=zh_TW:zh_CN" << "zh_CN";
    // The locale: LC_ALL over LC_MESSAGES over LANG; one set empty counts as unset.
    QTest::newRow("LC_MESSAGES over LANG") << "LANG=de_DE.UTF-8 LC_MESSAGES=ru_RU.UTF-8" << "ru";
    QTest::newRow("LC_ALL over both") << "LANG=de_DE.UTF-8 LC_MESSAGES=ru_RU.UTF-8 LC_ALL=uk_UA.UTF-8" << "uk";
    QTest::newRow("LC_ALL English over LANG") << "LANG=tr_TR.UTF-8 LC_ALL=en_US.UTF-8" << english;
    QTest::newRow("empty LC_ALL and LC_MESSAGES") << "LANG=pl_PL.UTF-8 LC_ALL= LC_MESSAGES=" << "pl";
    // LANGUAGE: the first language with a translation, English ending the search; the locale
    // itself is not tried after the list.
    QTest::newRow("LANGUAGE over the locale") << "LANG=de_DE.UTF-8 LANGUAGE=ja" << "ja";
    // The fallback from region to language comes before the next entry: fr_BE has no catalogue, fr
    // has one, and ja is not reached.
    QTest::newRow("LANGUAGE, first match wins") << "LANG=ja_JP.UTF-8 LANGUAGE=fr_BE:ja" << "fr";
    QTest::newRow("LANGUAGE, untranslated skipped") << "LANG=en_US.UTF-8 LANGUAGE=eo:nl:de" << "nl";
    // en_GB needs no catalogue to stop the search, so de is not reached although the locale is
    // German as well.
    QTest::newRow("LANGUAGE, English first") << "LANG=de_DE.UTF-8 LANGUAGE=en_GB:de" << english;
    QTest::newRow("LANGUAGE, nothing translated") << "LANG=de_DE.UTF-8 LANGUAGE=eo" << english;
    // The list splits into two empty entries, es and one more empty entry; the empty ones are
    // passed over and do not count as English.
    QTest::newRow("LANGUAGE, empty entries") << "LANG=en_US.UTF-8 LANGUAGE=::es:" << "es";
    QTest::newRow("LANGUAGE with LC_ALL") << "LC_ALL=it_IT.UTF-8 LANGUAGE=pt_PT" << "pt_BR";
    // The C locale speaks English and looks at no LANGUAGE, as gettext does; C.UTF-8 is a
    // locale like any other.
    QTest::newRow("nothing set") << "" << english;
    // With no locale variable set the locale counts as C, so the German list goes unread.
    QTest::newRow("LANGUAGE alone") << "LANGUAGE=de" << english;
    QTest::newRow("C and LANGUAGE") << "LANG=C LANGUAGE=de" << english;
    QTest::newRow("POSIX and LANGUAGE") << "LANG=POSIX LANGUAGE=de" << english;
    QTest::newRow("LC_ALL=C over LANG") << "LANG=de_DE.UTF-8 LC_ALL=C" << english;
    QTest::newRow("C.UTF-8") << "LANG=C.UTF-8" << english;
    QTest::newRow("C.UTF-8 and LANGUAGE") << "LANG=C.UTF-8 LANGUAGE=de" << "de";
}

void TestLanguageChoice::choice()
{
    QFETCH(QString, settings);
    QFETCH(QString, chosen);
    // A null and an empty QString compare equal, so either result passes as English.
    QCOMPARE(LanguageChoice::choose(environment(settings), LanguageChoice::translationsIn(Folder, Prefix)), chosen);
}

void TestLanguageChoice::eachLanguageLoads_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("exit");
    QTest::newRow("it") << "it_IT.UTF-8" << "Esci";
    QTest::newRow("de") << "de_DE.UTF-8" << "Beenden";
    QTest::newRow("fr") << "fr_FR.UTF-8" << "Quitter";
    QTest::newRow("es") << "es_ES.UTF-8" << "Salir";
    QTest::newRow("pt_BR") << "pt_BR.UTF-8" << "Sair";
    QTest::newRow("ru") << "ru_RU.UTF-8" << "Выход";
    QTest::newRow("uk") << "uk_UA.UTF-8" << "Вихід";
    QTest::newRow("pl") << "pl_PL.UTF-8" << "Zakończ";
    QTest::newRow("nl") << "nl_NL.UTF-8" << "Afsluiten";
    QTest::newRow("cs") << "cs_CZ.UTF-8" << "Ukončit";
    QTest::newRow("tr") << "tr_TR.UTF-8" << "Çıkış";
    QTest::newRow("ja") << "ja_JP.UTF-8" << "終了";
    QTest::newRow("zh_CN") << "zh_CN.UTF-8" << "退出";
    QTest::newRow("en") << "en_US.UTF-8" << "Exit";
}

// Under each language's locale the program's catalogue for it is found and loaded.
void TestLanguageChoice::eachLanguageLoads()
{
    QFETCH(QString, lang);
    QFETCH(QString, exit);
    // These three take precedence over LANG, so a value inherited from the shell running the test
    // could decide the language instead.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    qputenv("LANG", lang.toUtf8());
    QTranslator translator;
    const bool loaded = LanguageChoice::load(translator);
    // The expected word also tells whether a catalogue must load. Only the English row has "Exit";
    // a language that translates it as "Exit" would need a column of its own.
    QCOMPARE(loaded, exit != QLatin1String("Exit"));
    // installTranslator returns false for a translator that holds nothing, so its result must
    // agree with that of load.
    QVERIFY(QCoreApplication::installTranslator(&translator) == loaded);
    // With no catalogue loaded translate returns the source text, which is what the English row
    // expects.
    QCOMPARE(QCoreApplication::translate("Panel", "Exit"), exit);
    QCoreApplication::removeTranslator(&translator);
}

// Installing a translator needs a QCoreApplication, which this macro creates without a GUI.
QTEST_GUILESS_MAIN(TestLanguageChoice)
#include "tst_languagechoice.moc"
