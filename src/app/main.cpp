#include "MainWindow.h"
#include "platform/QtDesktop.h"
#include "platform/SettingsStore.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    vm::QtDesktop desktop;
    vm::SettingsStore settings;
    vm::MainWindow window(desktop, settings);
    desktop.setWindow(&window);
    window.Form_Load();
    window.show();
    return app.exec();
}
