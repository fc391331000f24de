#include "QtDesktop.h"
#include "Failure.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QInputDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

namespace vm {

QtDesktop::QtDesktop() {
    clock_.start();
}

QString QtDesktop::displayText(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void QtDesktop::messageBox(const QString& text, const QString& title, BoxIcon icon,
                           const QString& details) {
    QMessageBox box(icon == BoxIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title, displayText(text), QMessageBox::Ok, window_);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}

bool QtDesktop::askYesNo(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title, displayText(text),
                    QMessageBox::Yes | QMessageBox::No, window_);
    return box.exec() == QMessageBox::Yes;
}

QString QtDesktop::inputBox(const QString& prompt, const QString& title, const QString& preset) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(window_, title, displayText(prompt), QLineEdit::Normal, preset, &ok);
    return ok ? answer : QString();
}

FileDialogResult QtDesktop::openFiles(const QString& title, const QString& filter) {
    QFileDialog dialog(window_, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    FileDialogResult result;
    if (dialog.exec() != QDialog::Accepted)
        return result;
    const QStringList files = dialog.selectedFiles();
    if (files.size() == 1) {
        result.fileName = QDir::toNativeSeparators(files.first());
    } else if (files.size() > 1) {
        // The folder, then every name, separated by NUL.
        QString folder = QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath());
        QStringList parts{folder};
        for (const QString& f : files)
            parts << QFileInfo(f).fileName();
        result.fileName = parts.join(QChar(0));
    }
    return result;
}

QString QtDesktop::browseFolder(const QString& prompt, const QString& startFolder) {
    const QString chosen =
        QFileDialog::getExistingDirectory(window_, prompt, startFolder, QFileDialog::ShowDirsOnly);
    return QDir::toNativeSeparators(chosen);
}

void QtDesktop::shellOpen(const QString& item) {
    QString target = item;
    if (target.size() >= 2 && target.startsWith(QLatin1Char('"')) &&
        target.endsWith(QLatin1Char('"')))
        target = target.mid(1, target.size() - 2);
    const QUrl url =
        target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    QDesktopServices::openUrl(url);
}

void QtDesktop::setPointer(Pointer p) {
    pointer_ = p;
    if (!window_)
        return;
    switch (p) {
    case Pointer::Wait:
        window_->setCursor(Qt::WaitCursor);
        break;
    case Pointer::Custom:
        window_->setCursor(custom_ ? *custom_ : QCursor(Qt::ArrowCursor));
        break;
    case Pointer::Default:
        window_->setCursor(Qt::ArrowCursor);
        break;
    }
}

void QtDesktop::loadCustomPointer(const QString& cursorFile) {
    QImageReader reader(cursorFile);
    const QImage image = reader.read();
    if (image.isNull())
        throw Failure(QStringLiteral("Invalid picture: %1").arg(cursorFile));
    // A hand cursor points with the tip of its finger, near the top left.
    custom_ = QCursor(QPixmap::fromImage(image), image.width() / 4, 0);
}

double QtDesktop::now() {
    return double(clock_.nsecsElapsed()) / 1e9;
}

double QtDesktop::random() {
    return QRandomGenerator::global()->generateDouble();
}

void QtDesktop::processEvents() {
    QCoreApplication::processEvents();
}

void QtDesktop::idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace vm
