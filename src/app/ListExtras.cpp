// The main window's side of the list's context menu: the remembered thumbnail choice, the
// converter's check of the listed files and the slideshow preview.
#include "MainWindow.h"

#include "convert/ConversionRun.h"
#include "convert/ConverterCommand.h"
#include "convert/JpegCheck.h"
#include "extras/SlideshowPreview.h"
#include "platform/AppInfo.h"
#include "platform/ErrorTrap.h"
#include "platform/Failure.h"
#include "platform/MovieOptions.h"

namespace vm {

namespace {
// The window's bar as the check of the listed files drives it.
class CheckBar : public ProgressBarControl {
public:
    explicit CheckBar(ProgressBar* bar) : bar_(bar) {}
    void setProgressText(const QString& text) override { bar_->setCaption(text); }
    void setProgressValue(double value) override { bar_->setProgress(value); }

private:
    ProgressBar* bar_;
};
} // namespace

void MainWindow::connectListExtras() {
    connect(ListView1, &FileListView::thumbnailsShownChanged, this, [this](bool shown) {
        // The choice holds for this session either way; a store that cannot keep it is told
        // like every other write.
        RunUntrapped(desktop_, TrapLocation(trapsite::ShowThumbnailsChoice), [&] {
            settings_.writeSetting(QLatin1String(ShowThumbnailsKey), FromTruthValue(shown));
        });
    });
    connect(ListView1, &FileListView::removeNonJpegRequested, this,
            &MainWindow::removeNonJpegFiles);
    // The list counts its rows from 0, the preview its images from 1.
    connect(ListView1, &FileListView::previewRequested, this,
            [this](int row) { previewSlideshow(row + 1); });
}

void MainWindow::restoreListLook() {
    bool shown = false;
    try {
        shown = ToTruthValue(
            settings_.readSetting(QLatin1String(ShowThumbnailsKey), QStringLiteral("False")));
    } catch (const Failure&) {
        shown = false; // an unreadable or mistyped value: the plain list, without thumbnails
    }
    const QSignalBlocker quiet(ListView1);
    ListView1->setThumbnailsShown(shown);
}

void MainWindow::removeNonJpegFiles() {
    CheckBar bar(ProgressBar1);
    RemoveNonJpegRows(list_, desktop_, ConverterPath(), &bar);
}

void MainWindow::previewSlideshow(int startRow) {
    if (list_.rowCount() == 0)
        return;
    // The movie's options as stored; a store that cannot be read leaves the plain movie's.
    MovieOptions options;
    try {
        options = ReadMovieOptions(settings_);
    } catch (const Failure&) {
        options = MovieOptions();
    }
    auto* preview = new SlideshowPreview(
        list_.paths(), startRow, ReadDelay(Text1->text()), options,
        [this] { return desktop_.now(); }, this);
    preview->setWindowIcon(windowIcon());
    preview->show();
    preview->activateWindow();
}

} // namespace vm
