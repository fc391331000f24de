#pragma once
// "Preview Slideshow": the listed images one after another in list order, each for the
// typed delay, on a stage of the movie's proportions (the widest by the tallest image),
// fitted to the window. Left/Right step, Space pauses, F11 toggles full screen, Escape
// closes. Like the movie, it starts over after the last image.

#include <QImage>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace vm {

// The stage as the converter makes it: the largest upright width by the largest upright
// height; an empty size when no image can be read. Only regular files are opened.
QSize StageSize(const QStringList& paths);

// Where an image of imageSize stands on a stage of stageSize drawn into area: the stage
// fitted (aspect kept) and centred, the image centred on it and scaled down (never up) to
// fit it.
QRectF StageRect(const QSize& stageSize, const QRect& area);
QRectF ImageRect(const QSize& imageSize, const QSize& stageSize, const QRect& area);

class SlideshowPreview : public QWidget {
    Q_OBJECT
public:
    // start is 1-based; without a usable delay (no number, or not above zero) the preview
    // starts paused and only steps by key.
    SlideshowPreview(const QStringList& paths, int start, std::optional<double> delaySeconds,
                     QWidget* parent = nullptr);

    int current() const { return current_ + 1; }
    // True once the stage is known (every image's header has been read, in the background);
    // until then nothing is shown.
    bool prepared() const { return prepared_; }
    bool paused() const { return paused_; }
    QSize stageSize() const { return stage_; }
    int delayMilliseconds() const { return delayMs_; }
    // The picture on show, as decoded for the window (null when it cannot be read). Each
    // image is decoded in the background; until it is, loading() is true and the picture
    // before stays on show.
    const QImage& picture() const { return picture_; }
    bool loading() const { return loading_; }

    void step(int by);
    void setPaused(bool paused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void updateTitle();

    QStringList paths_;
    int current_ = 0;
    QSize stage_;
    bool prepared_ = false;
    QSize pictureSize_; // upright size of the image on show, as stored
    QImage picture_;
    bool loading_ = false;
    quint64 loads_ = 0;
    int delayMs_ = 0;
    bool paused_ = false;
    QTimer timer_;
};

} // namespace vm
