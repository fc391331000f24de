#include "MainWindow.h"
#include "platform/QtDesktop.h"
#include "platform/SettingsStore.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmarrow"));
    vm::QtDesktop desktop;
    vm::SettingsStore settings;
    vm::MainWindow window(desktop, settings);
    desktop.setWindow(&window);
    window.Form_Load();
    // The boxes and dialogs carry the main window's icon too.
    QApplication::setWindowIcon(window.windowIcon());
    window.show();
    return app.exec();
}
