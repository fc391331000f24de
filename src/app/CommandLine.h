#pragma once
// The command line: `velmarrow [FILE|FOLDER]...`. The named files and folders start in the
// list as if they had been dropped on it, which is how a file manager's "Open with" and the
// desktop's launcher hand over their files.

#include <QString>
#include <QStringList>

namespace vm {

struct CommandLine {
    // The named paths in their order, absolute and cleaned ("." and ".." resolved).
    QStringList paths;
    // The named movies (names ending in ".swf", in any case), the same way: played, each in a
    // player window of its own, not listed.
    QStringList movies;
    bool showHelp = false;
    bool showVersion = false;
    // Set when an unknown option was given.
    QString error;
};

// Reads the arguments (the program's name first, as QCoreApplication::arguments() gives them
// after Qt has taken its own options); relative paths are taken from workingFolder.
// "--" ends the options, so a file whose name begins with "-" can still be named.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingFolder);

// The usage text of --help.
QString CommandLineHelp();
// The text of --version: "velmarrow", a blank, the version, a line break.
QString VersionText();

// For main(), before the application object exists, so that it works without a display:
// prints the help (for -h or --help) or the version (for --version) and exits with 0 when
// one of them stands before any "--"; the first one given wins.
void ShowHelpAndExitIfAsked(int argc, char* argv[]);

// For main(), once the application object exists: parses the program's arguments; on an
// unknown option prints the error and the help and exits with 2; otherwise returns what it read.
CommandLine CommandLineOrExit();

} // namespace vm
