#include "CommandLine.h"
#include "MainWindow.h"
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
    const QStringList paths = vm::CommandLinePathsOrExit();
    vm::MainWindow window(desktop, settings);
    desktop.setWindow(&window);
    window.Form_Load();
    // The boxes and dialogs carry the main window's icon too.
    QApplication::setWindowIcon(window.windowIcon());
    window.show();
    vm::TellUnlistedNames(desktop, vm::AddDroppedPaths(window.fileList(), desktop, paths));
    return app.exec();
}
