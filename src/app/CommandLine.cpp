#include "CommandLine.h"
#include "platform/Config.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>

namespace vm {

CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingFolder) {
    CommandLine result;
    const QDir base(workingFolder);
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (a == QLatin1String("-h") || a == QLatin1String("--help"))) {
            result.showHelp = true;
            continue;
        }
        if (!optionsEnded && a == QLatin1String("--version")) {
            result.showVersion = true;
            continue;
        }
        if (!optionsEnded && a.size() > 1 && a.startsWith(QLatin1Char('-'))) {
            if (result.error.isEmpty())
                result.error = QStringLiteral("velmarrow: unknown option %1").arg(a);
            continue;
        }
        if (a.isEmpty())
            continue;
        const QString path = QDir::toNativeSeparators(QDir::cleanPath(base.absoluteFilePath(a)));
        (path.endsWith(QLatin1String(".swf"), Qt::CaseInsensitive) ? result.movies : result.paths)
            << path;
    }
    return result;
}

QString CommandLineHelp() {
    return QStringLiteral(
        "Usage: velmarrow [FILE|FOLDER]...\n"
        "Turns JPEG images into Flash movies (SWF).\n"
        "\n"
        "The named files start in the list; a folder adds its files and those of all\n"
        "its sub-folders, as if they had been dropped on the list. A movie (.swf) is\n"
        "played, each in a window of its own; with movies alone, no list opens.\n"
        "\n"
        "  -h, --help   show this text and exit\n"
        "  --version    show the version and exit\n"
        "  --           end of options (for file names that begin with -)\n"
        "\n"
        "The converter can be used on its own: jpeg2swf --help\n");
}

QString VersionText() {
    return QStringLiteral("velmarrow ") + QString::fromLatin1(config::Version) + QLatin1Char('\n');
}

void ShowHelpAndExitIfAsked(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--")
            return;
        const bool help = a == "-h" || a == "--help";
        if (help || a == "--version") {
            std::fputs(qPrintable(help ? CommandLineHelp() : VersionText()), stdout);
            std::exit(std::fflush(stdout) == 0 ? 0 : 1);
        }
    }
}

CommandLine CommandLineOrExit() {
    const CommandLine cl = ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath());
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "%s\n\n%s", qPrintable(cl.error), qPrintable(CommandLineHelp()));
        std::exit(2);
    }
    return cl;
}

} // namespace vm
