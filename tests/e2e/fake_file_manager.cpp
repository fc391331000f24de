// A file manager that only says what it was asked to show: it takes the name
// org.freedesktop.FileManager1 on the session bus and prints one line per ShowItems request
// ("ShowItems", the addresses, the startup id in brackets). "ready" once it has the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QTextStream>

class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId) {
        QTextStream(stdout) << "ShowItems " << uris.join(QLatin1Char(' ')) << " [" << startupId
                            << "]" << Qt::endl;
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FileManager manager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                            QDBusConnection::ExportScriptableSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return 1;
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}

#include "fake_file_manager.moc"
