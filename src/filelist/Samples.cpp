#include "Samples.h"

#include "fs/DirectoryWalker.h"
#include "fs/Paths.h"
#include "platform/AppInfo.h"
#include "platform/Failure.h"
#include "platform/Quoted.h"

namespace vm {

namespace {

// Walks the bytes and the key together; shift maps a byte and a key byte to the new byte.
template <class Shift>
QByteArray ShiftBytes(const QByteArray& in, const QByteArray& key, Desktop& desktop, Shift shift) {
    QByteArray out(in.size(), Qt::Uninitialized);
    if (in.isEmpty())
        return out;
    if (key.isEmpty())
        throw Failure(errors::InvalidCall);
    qsizetype p = 0;
    for (qsizetype i = 0; i < in.size(); ++i) {
        desktop.processEvents(); // the window keeps painting while a long record is worked on
        out[i] = char(shift(uchar(in[i]), uchar(key[p])));
        if (++p == key.size())
            p = 0;
    }
    return out;
}

// The sample folder with its trailing separator.
QString SampleFolder() {
    return InApplicationFolder(QStringLiteral("Samples") + NativeSeparator);
}

} // namespace

QByteArray ScrambleBytes(const QByteArray& bytes, const QByteArray& key, Desktop& desktop) {
    return ShiftBytes(bytes, key, desktop, [](int c, int k) {
        int s = c + k;
        if (s > 255)
            s -= 255;
        return s;
    });
}

QByteArray UnscrambleBytes(const QByteArray& bytes, const QByteArray& key, Desktop& desktop) {
    return ShiftBytes(bytes, key, desktop, [](int c, int k) {
        int d = c - k;
        if (d < 1)
            d += 255;
        return d;
    });
}

QString ScrambleText(const QString& text, const QString& key, Desktop& desktop) {
    // Each byte is kept as the character of the same code, so the stored text is plain
    // Unicode that any store keeps as it is.
    return QString::fromLatin1(ScrambleBytes(text.toUtf8(), key.toUtf8(), desktop));
}

QString UnscrambleText(const QString& text, const QString& key, Desktop& desktop) {
    QByteArray stored(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        stored[i] = char(u > 255 ? '?' : u);
    }
    return QString::fromUtf8(UnscrambleBytes(stored, key.toUtf8(), desktop));
}

void BuildSampleRecord(SettingsStore& settings, Desktop& desktop) {
    const QString folder = SampleFolder();
    QStringList paths;
    for (const QString& name :
         ListFolderFiles(InApplicationFolder(QStringLiteral("Samples")), QStringLiteral("*.*"))) {
        // "|" separates the paths of the record, so a name holding it cannot be recorded.
        if (name.contains(QLatin1Char('|')))
            continue;
        paths << folder + name;
    }
    settings.writeSetting(
        QString::fromLatin1(SampleRecordKey),
        ScrambleText(paths.join(QLatin1Char('|')), QString::fromLatin1(ScrambleKey), desktop));
}

void LoadSampleFiles(FileListModel& list, SettingsStore& settings, Desktop& desktop) {
    const QString record =
        UnscrambleText(settings.readSetting(QString::fromLatin1(SampleRecordKey)),
                       QString::fromLatin1(ScrambleKey), desktop);
    if (!record.isEmpty()) {
        for (const QString& path : record.split(QLatin1Char('|'))) {
            if (!FileExists(path))
                continue;
            if (list.contains(path))
                continue;
            list.append(path);
        }
    }
    if (desktop.askYesNo(QString::fromLatin1(SampleFolderQuestion), ApplicationTitle(),
                         Answer::Yes))
        desktop.shellOpen(Quoted(SampleFolder()));
}

} // namespace vm
