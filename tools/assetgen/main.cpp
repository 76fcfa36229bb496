/*
 * Command-line entry that writes either the resource files or, with --preview, the preview
 * pictures into the given folder. The exit code is 0 on success, 1 if writing fails and 2 for
 * wrong arguments.
 */
#include "assetgenerator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);

    const bool preview = args.size() == 2 && args.at(0) == QLatin1String("--preview");
    // A lone argument beginning with a dash is refused, so a mistyped option does not become a
    // folder name.
    if (!(args.size() == 1 && !args.at(0).startsWith(QLatin1Char('-'))) && !preview) {
        err << "usage: glimo-assetgen OUTDIR\n"
               "       glimo-assetgen --preview DIR\n";
        return 2;
    }

    AssetGenerator generator;
    const bool ok = preview ? generator.writePreviews(args.at(1))
                            : generator.writeResources(args.at(0));
    if (!ok) {
        err << "glimo-assetgen: " << generator.errorString() << '\n';
        return 1;
    }
    return 0;
}
