#pragma once
// "Preview Slideshow": the listed images one after another in list order, as the movie will
// show them, fitted to the window: the movie's stage (its chosen size, or the widest by the
// tallest image), each image placed on it as the converter places it (shrunk, fitted whole
// or covering it), the background colour around, the crossfade into the next image, and what
// follows the last image (the start again, or the last image staying).
// Timed, each image shows for the typed delay; advanced by the viewer, each image waits for a
// click or a key. Right/Down/Page Down step on, Left/Up/Page Up back, Home/End go to the first
// and last, F11 toggles full screen, Escape closes. Space pauses a timed show and steps on one
// the viewer advances; a click steps on wherever the movie's viewer can click.

#include "platform/MovieOptions.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace vm {

// The stage as the converter makes it without a chosen size: the largest upright width by the
// largest upright height, each image first scaled down to what a player shows (8191 pixels a
// side, 16,777,215 pixels in all); an empty size when no image can be read. Only regular files
// are opened.
QSize StageSize(const QStringList& paths);

// Where an image stands on the stage, in stage pixels, as the converter places it: `picture`
// is where the whole image is drawn (it may reach past the stage), `shown` the part of the
// stage it covers (what lies outside is cut off).
struct StagePlacement {
    QRectF picture;
    QRectF shown;
};
// For an image of upright size imageSize on a stage of stageSize. chosenStage tells a stage of
// the movie's chosen size from one made of the images, as shrinking follows the player's limits
// on the latter.
StagePlacement PlaceOnStage(const QSize& imageSize, const QSize& stageSize, MovieFit fit,
                            bool chosenStage = false);

// The stage fitted (aspect kept) and centred in area.
QRectF StageRect(const QSize& stageSize, const QRect& area);
// Where the whole image is drawn when the stage is drawn into area.
QRectF ImageRect(const QSize& imageSize, const QSize& stageSize, const QRect& area,
                 MovieFit fit = MovieFit::Shrink, bool chosenStage = false);

class SlideshowPreview : public QWidget {
    Q_OBJECT
public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    // start is the place of the first image shown, from 0; without a usable delay (no number, or
    // not above zero) a timed show starts paused and only steps by key. Without a clock, the steady
    // clock of the machine.
    SlideshowPreview(const QStringList& paths, int start, std::optional<double> delaySeconds,
                     QWidget* parent = nullptr);
    SlideshowPreview(const QStringList& paths, int start, std::optional<double> delaySeconds,
                     const MovieOptions& options, Clock clock, QWidget* parent = nullptr);

    // The image on show, by its place from 0.
    int current() const { return current_; }
    // True once the stage is known (from the options, or once every image's header has been
    // read in the background); until then nothing is shown.
    bool prepared() const { return prepared_; }
    bool paused() const { return paused_; }
    // A show that stops: the last image's time is over and it stays.
    bool ended() const { return ended_; }
    QSize stageSize() const { return stage_; }
    int delayMilliseconds() const { return delayMs_; }
    const MovieOptions& options() const { return options_; }
    // The crossfade's length as shown: the chosen seconds, no more than half the delay in a
    // timed show; 0 for a cut.
    double fadeSeconds() const;
    // The image fading in over the one on show (-1 for none), and how far it has: from 0
    // (not yet) up to 1.
    int fadeTarget() const { return fadeTo_; }
    double fadeMix() const { return mix_; }
    // The picture on show, as decoded for the window (null when it cannot be read). Each
    // image is decoded in the background, the next one ahead of its time; until the one on
    // show is, loading() is true and the picture before stays on show.
    const QImage& picture() const { return picture_; }
    bool loading() const { return loading_; }
    // Whether image `index` is decoded for the window as it is and at hand.
    bool decoded(int index) const {
        const auto it = decoded_.constFind(index);
        return it != decoded_.constEnd() && it->generation == generation_;
    }

    // Steps by `by` images (at the ends: round in a show that starts again, else no further).
    void step(int by);
    void setPaused(bool paused);
    // Brings the show to the clock's time: moves on past each image whose time is over and
    // sets how far the next has faded in. The preview calls it from its own timer.
    void catchUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Decoded {
        QSize size; // upright size as stored
        QImage image;
        quint64 generation = 0; // the window size it was decoded for
    };

    bool timed() const;
    bool viewerAdvances() const;
    // The image after the current one in the show, -1 after the last of a show that stops.
    int following() const;
    // Goes to image `index` at once, its time starting now.
    void goTo(int index);
    // On to the next image: with a crossfade in a show the viewer advances, fading first.
    void advance();
    // Decodes image `index` for the window in the background, unless it is at hand.
    void decode(int index);
    // The decoded picture of the image on show, when at hand; asks for it and the next.
    void showPicture();
    // Wakes the preview when the show next changes by itself (a fade runs, an image's time ends).
    void schedule();
    void updateTitle();
    void drawImage(QPainter& painter, const QSize& size, const QImage& image, double opacity);

    QStringList paths_;
    MovieOptions options_;
    Clock clock_;
    int current_ = 0;
    QSize stage_;
    bool prepared_ = false;
    QSize pictureSize_; // upright size of the image on show, as stored
    QImage picture_;
    bool loading_ = false;
    // Pictures decoded for the window (the one on show and the next; those of an earlier
    // window size until they are decoded again), and those being decoded.
    QHash<int, Decoded> decoded_;
    QSet<int> decoding_;
    quint64 generation_ = 0; // a new window size makes earlier decodes stale
    int delayMs_ = 0;
    bool paused_ = false;
    bool ended_ = false;
    double started_ = 0;                // on the clock, when the image on show began its time
    double pausedAt_ = 0;               // its time on show when paused
    std::optional<double> fadeStarted_; // advanced by the viewer: when the fade began
    int fadeTo_ = -1;
    double mix_ = 0;
    QTimer timer_;
};

} // namespace vm
