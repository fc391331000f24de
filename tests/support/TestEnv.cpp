#include "TestEnv.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm::test {

QString UseTemporarySettings() {
    static QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QStandardPaths::setTestModeEnabled(true);
    return dir.path();
}

QString BuildAppFolder() {
    return QString::fromUtf8(VM_APP_DIR);
}
QString Jpeg2SwfPath() {
    return QString::fromUtf8(VM_JPEG2SWF);
}
QString SourceFolder() {
    return QString::fromUtf8(VM_SOURCE_DIR);
}

QStringList WriteRedGreenBlue(const QString& folder, const QList<QSize>& sizes, int quality) {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        QImage img(sizes.value(i), QImage::Format_RGB32);
        img.fill(colours[i]);
        const QString path = QDir(folder).filePath(QStringLiteral("p%1.jpg").arg(i));
        if (img.save(path, "JPEG", quality))
            paths << path;
    }
    return paths;
}

bool RunConverter(const QStringList& arguments) {
    QProcess p;
    p.start(Jpeg2SwfPath(), arguments);
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    qWarning() << p.readAllStandardError();
    return false;
}

QString ConvertImages(const QString& out, const QStringList& options, const QStringList& images) {
    RunConverter(QStringList(options) << images << "-o" << out);
    return out;
}

bool Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

bool TouchRaw(const QString& under, const QByteArray& relative) {
    QByteArray path = QFile::encodeName(under);
    const QList<QByteArray> parts = relative.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        path += '/' + parts[i];
        if (i + 1 < parts.size()) {
            if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
                return false;
            continue;
        }
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

namespace {
int RemoveBelowTop(const char* path, const struct stat*, int, FTW* at) {
    if (at->level > 0)
        ::remove(path);
    return 0;
}
} // namespace

RawTemporaryDir::~RawTemporaryDir() {
    // Deepest first, links not followed; the folder itself goes with QTemporaryDir.
    ::nftw(QFile::encodeName(dir_.path()).constData(), RemoveBelowTop, 16, FTW_DEPTH | FTW_PHYS);
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QStringList RecordingSettings::writesOf(const QStringList& keys) const {
    QStringList out;
    for (const QString& w : writes)
        if (keys.contains(w.section(QLatin1Char('='), 0, 0)))
            out << w;
    return out;
}

void RecordingSettings::writeSetting(const QString& key, const QString& value) {
    writes << key + QLatin1Char('=') + value;
    SettingsStore::writeSetting(key, value);
}

} // namespace vm::test
