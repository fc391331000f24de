#include "CommandLine.h"
#include "MainWindow.h"
#include "extras/PlayerWindow.h"
#include "filelist/FolderAdd.h"
#include "platform/AppInfo.h"
#include "platform/QtDesktop.h"
#include "platform/SettingsStore.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    vm::ShowHelpAndExitIfAsked(argc, argv);
    vm::SettleHomeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmarrow"));
    vm::QtDesktop desktop;
    vm::SettingsStore settings;
    const vm::CommandLine line = vm::CommandLineOrExit();
    // Every window (players of their own too), box and dialog carries the program's icon.
    QApplication::setWindowIcon(vm::ApplicationIcon());
    // Movies named alone are played without the list: the program ends with the last player
    // window, or at once (with 1) when none of them could be shown.
    int players = 0;
    for (const QString& movie : line.movies)
        players += vm::PlayerWindow::Open(movie, desktop) != nullptr;
    if (!line.movies.isEmpty() && line.paths.isEmpty())
        return players > 0 ? app.exec() : 1;
    vm::MainWindow window(desktop, settings);
    desktop.setWindow(&window);
    // "Play Movie" of the result box opens the movie in a player window of its own.
    window.setMoviePlayer(
        [&desktop](const QString& movie) { vm::PlayerWindow::Open(movie, desktop); });
    window.Form_Load();
    window.show();
    vm::TellUnlistedNames(
        desktop, vm::AddDroppedPaths(window.fileList(), desktop, window.busy(), line.paths));
    return app.exec();
}
