// The main window's side of the list's context menu: the remembered thumbnail choice, the
// converter's check of the listed files and the slideshow preview.
#include "MainWindow.h"

#include "convert/ConversionRun.h"
#include "convert/ConverterCommand.h"
#include "convert/JpegCheck.h"
#include "extras/SlideshowPreview.h"
#include "platform/AppInfo.h"
#include "platform/Failure.h"

namespace vm {

void MainWindow::connectListExtras() {
    connect(ListView1, &FileListView::thumbnailsShownChanged, this, [this](bool shown) {
        try {
            settings_.WriteSetting(QLatin1String(ShowThumbnailsKey), FromTruthValue(shown));
        } catch (const Failure&) {
            // The choice holds for this session; the store tells its own trouble elsewhere.
        }
    });
    connect(ListView1, &FileListView::removeNonJpegRequested, this,
            &MainWindow::RemoveNonJpegFiles);
    connect(ListView1, &FileListView::previewRequested, this, &MainWindow::PreviewSlideshow);
}

void MainWindow::restoreListLook() {
    bool shown = false;
    try {
        shown = ToTruthValue(
            settings_.ReadSetting(QLatin1String(ShowThumbnailsKey), QStringLiteral("False")));
    } catch (const Failure&) {
        shown = false; // an unreadable or mistyped value: the list as designed
    }
    const QSignalBlocker quiet(ListView1);
    ListView1->setThumbnailsShown(shown);
}

void MainWindow::RemoveNonJpegFiles() {
    RemoveNonJpegRows(list_, desktop_, ConverterPath());
}

void MainWindow::PreviewSlideshow(int startRow) {
    if (list_.RowCount() == 0)
        return;
    auto* preview = new SlideshowPreview(list_.rows(), startRow, ReadDelay(Text1->text()), this);
    preview->setWindowIcon(windowIcon());
    preview->show();
    preview->activateWindow();
}

} // namespace vm
