#pragma once
// The movie player: a Velmarrow movie (or any built of the same parts) at its frame rate,
// scaled to the window keeping its proportions ("show all"), on its background colour. Space
// pauses, Left/Right step a picture when paused, Home/End go to the first and the last, F11
// toggles full screen, Escape closes; a click or a key the movie's own buttons answer goes to
// the movie first, so a show the viewer moves on waits for the viewer.

#include "PictureCache.h"
#include "SoundOutput.h"
#include "SwfMovie.h"
#include "SwfPlayhead.h"

#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

namespace vm {

class Desktop;

inline constexpr const char* kRuffleDownloads = "https://ruffle.rs/downloads";

// What to draw for one thing on show: a picture (decoded at key.size) at `target`, cut to
// `clip`, or a colour over `clip`; in device pixels of the window.
struct PlayerDraw {
    PictureCache::Key key; // key.picture 0: a solid colour
    QRectF target;
    QRectF clip;
    double opacity = 1;
    SwfColorTransform colour;
    uint32_t rgba = 0;
    bool rotated = false; // the matrix turns or skews it: drawn through a transform
    SwfMatrix transform;  // picture pixels to window pixels, when rotated
};

class PlayerWindow : public QWidget {
    Q_OBJECT
public:
    PlayerWindow(std::shared_ptr<const SwfMovie> movie, const QString& path, Desktop& desktop,
                 QWidget* parent = nullptr);
    ~PlayerWindow() override;

    // Reads and opens the movie at `path` in a window of its own, shown (deleted when closed);
    // a movie it cannot show gets one box naming the part, and nullptr.
    static PlayerWindow* Open(const QString& path, Desktop& desktop);

    const SwfMovie& movie() const { return *movie_; }
    const SwfPlayhead& playhead() const { return playhead_; }
    bool paused() const { return paused_; }
    // Where the stage stands in the window (pixels), and what a frame draws there.
    QRectF stageRect() const;
    std::vector<PlayerDraw> draws(size_t frame) const;

    // Figures: frames the clock made due and frames shown since the movie last started
    // playing, frames skipped to keep time, when the first picture was painted (desktop clock).
    long framesDue() const { return due_; }
    long framesShown() const { return shown_; }
    long framesSkipped() const { return skipped_; }
    double firstPaintAt() const { return firstPaintAt_; }
    const PictureCache& pictures() const { return *cache_; }

    // Shows a frame of the timeline as it stands, paused (no action run).
    void showFrame(size_t frame);
    // Whether the movie's sound plays (its clock then leads the pictures).
    bool soundPlays() const { return sound_ && sound_->played() >= 0; }
    // Brings the movie up to the clock's time (the timer calls it; tests may too).
    void advance();

signals:
    void framePainted(qint64 frame);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void restartClock();
    void schedule();
    void lookAhead();
    void changed();
    void startSounds();

    std::shared_ptr<const SwfMovie> movie_;
    Desktop& desktop_;
    SwfPlayhead playhead_;
    std::unique_ptr<PictureCache> cache_;
    SoundOutput* sound_ = nullptr; // the movie's stream sound, when it has one and it plays
    std::map<uint16_t, SoundOutput*> effects_; // its sounds of their own, once started
    QTimer timer_;
    bool paused_ = false;
    double base_ = 0; // when tick 0 was due
    long ticks_ = 0;  // ticks run since base_
    long due_ = 0, shown_ = 0, skipped_ = 0;
    double firstPaintAt_ = -1;
    size_t painted_ = SIZE_MAX;
};

} // namespace vm
