#include "SlideshowPreview.h"

#include "fs/RegularFile.h"
#include "platform/Background.h"

#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace vm {

namespace {

// The largest bitmap a player shows: 8191 pixels a side, 16,777,215 pixels in all.
struct Limits {
    int width = 8191;
    int height = 8191;
    qint64 pixels = 16777215;
};

// The most the converter scales a picture up.
constexpr double MaxScaleUp = 1600;

// The size scaled down (aspect kept) to fit the limits, rounded as the converter rounds it. The
// converter, a program of its own without Qt, reckons it in tools/jpeg2swf/ImageSize.cpp: a
// change to one is a change to both, or the preview no longer shows what the movie will.
QSize FitSize(const QSize& size, const Limits& limits) {
    const qint64 w = size.width(), h = size.height();
    const double sw = double(limits.width) / w;
    const double sh = double(limits.height) / h;
    const double sa = std::sqrt(double(limits.pixels) / (double(w) * h));
    const double s = std::min({sw, sh, sa});
    if (s >= 1.0)
        return size;
    qint64 tw, th;
    if (s == sw) {
        tw = limits.width;
        th = h * limits.width / w;
    } else if (s == sh) {
        th = limits.height;
        tw = w * limits.height / h;
    } else {
        tw = qint64(std::floor(w * s));
        th = qint64(std::floor(h * s));
    }
    tw = std::clamp<qint64>(tw, 1, limits.width);
    th = std::clamp<qint64>(th, 1, limits.height);
    while (tw * th > limits.pixels)
        if (tw >= th && tw > 1)
            --tw;
        else if (th > 1)
            --th;
        else
            break;
    return {int(tw), int(th)};
}

Limits StageLimits(const QSize& stage) {
    Limits limits;
    limits.width = std::min(limits.width, stage.width());
    limits.height = std::min(limits.height, stage.height());
    return limits;
}

QSize UprightSize(QImageReader& reader) {
    const QSize stored = reader.size();
    if (!stored.isValid())
        return {};
    return (reader.transformation() & QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                               : stored;
}

// A rectangle in stage pixels drawn into the stage's place in the window.
QRectF OnWindow(const QRectF& r, const QSize& stageSize, const QRectF& stage) {
    const double k = stage.width() / stageSize.width();
    return {stage.left() + r.left() * k, stage.top() + r.top() * k, r.width() * k, r.height() * k};
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

QSize StageSize(const QStringList& paths) {
    QSize stage;
    for (const QString& p : paths) {
        RegularImageReader file(p);
        QImageReader& reader = file.reader();
        reader.setAutoTransform(true);
        const QSize s = UprightSize(reader);
        if (s.isValid() && !s.isEmpty()) {
            const QSize shown = FitSize(s, Limits());
            stage = stage.isValid() ? stage.expandedTo(shown) : shown;
        }
    }
    return stage;
}

StagePlacement PlaceOnStage(const QSize& imageSize, const QSize& stageSize, MovieFit fit,
                            bool chosenStage) {
    if (imageSize.isEmpty() || stageSize.isEmpty())
        return {};
    const QRect stage(QPoint(0, 0), stageSize);
    // Centred as the converter centres: whole pixels, the odd one to the right and below.
    const auto Centred = [&](const QSize& view) {
        return QRect((stageSize.width() - view.width()) / 2,
                     (stageSize.height() - view.height()) / 2, view.width(), view.height());
    };
    if (fit == MovieFit::Shrink) {
        // Shown at its own size, scaled down to the stage (a stage made of the images holds
        // each one as a player shows it).
        QSize view = FitSize(imageSize, chosenStage ? StageLimits(stageSize) : Limits());
        if (view.width() > stageSize.width() || view.height() > stageSize.height())
            view = FitSize(imageSize, StageLimits(stageSize));
        const QRect at = Centred(view);
        return {at, at};
    }
    const double w = imageSize.width(), h = imageSize.height();
    const double sx = stageSize.width() / w, sy = stageSize.height() / h;
    const double s =
        std::min(MaxScaleUp, fit == MovieFit::Contain ? std::min(sx, sy) : std::max(sx, sy));
    if (fit == MovieFit::Cover && s < 1) {
        // Only the middle part that covers the stage, stretched over the stage.
        const auto Part = [s](int stageSide, int side) {
            return std::clamp(int(std::lround(stageSide / s)), 1, side);
        };
        const QSize part(Part(stageSize.width(), imageSize.width()),
                         Part(stageSize.height(), imageSize.height()));
        const QPoint partAt((imageSize.width() - part.width()) / 2,
                            (imageSize.height() - part.height()) / 2);
        const QRect at = Centred(part.boundedTo(stageSize));
        const double fx = double(at.width()) / part.width();
        const double fy = double(at.height()) / part.height();
        return {QRectF(at.left() - partAt.x() * fx, at.top() - partAt.y() * fy, w * fx, h * fy),
                at};
    }
    const QRect at = Centred(
        QSize(int(std::max(1.0, std::round(w * s))), int(std::max(1.0, std::round(h * s)))));
    return {at, at.intersected(stage)};
}

QRectF StageRect(const QSize& stageSize, const QRect& area) {
    if (stageSize.isEmpty() || area.isEmpty())
        return {};
    const QSizeF fitted = QSizeF(stageSize).scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    return {area.left() + (area.width() - fitted.width()) / 2,
            area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

QRectF ImageRect(const QSize& imageSize, const QSize& stageSize, const QRect& area, MovieFit fit,
                 bool chosenStage) {
    const QRectF stage = StageRect(stageSize, area);
    if (stage.isEmpty() || imageSize.isEmpty())
        return {};
    return OnWindow(PlaceOnStage(imageSize, stageSize, fit, chosenStage).picture, stageSize, stage);
}

SlideshowPreview::SlideshowPreview(const QStringList& paths, int start,
                                   std::optional<double> delaySeconds, QWidget* parent)
    : SlideshowPreview(paths, start, delaySeconds, MovieOptions(), Clock(), parent) {}

SlideshowPreview::SlideshowPreview(const QStringList& paths, int start,
                                   std::optional<double> delaySeconds, const MovieOptions& options,
                                   Clock clock, QWidget* parent)
    : QWidget(parent, Qt::Window), paths_(paths), options_(options),
      clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    current_ = paths_.isEmpty() ? 0 : std::clamp(start, 0, int(paths_.size()) - 1);
    if (delaySeconds && std::isfinite(*delaySeconds) && *delaySeconds > 0)
        delayMs_ = int(std::clamp(std::llround(*delaySeconds * 1000.0), 1LL, (long long)INT_MAX));
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SlideshowPreview::catchUp);
    paused_ = options_.advance != MovieAdvance::Click && delayMs_ == 0;
    resize(800, 600);
    if (!options_.size.isEmpty()) {
        stage_ = options_.size;
        prepared_ = true;
    } else {
        // Every image's header is read for the stage: in the background, as a long list takes
        // its time. Meanwhile the preview steps and says that it prepares.
        setCursor(Qt::BusyCursor);
        RunInBackground(
            this, [paths = paths_] { return StageSize(paths); },
            [this](const QSize& stage) {
                stage_ = stage;
                prepared_ = true;
                unsetCursor();
                showPicture();
                updateTitle();
                update();
            });
    }
    goTo(current_);
}

bool SlideshowPreview::timed() const {
    return options_.advance != MovieAdvance::Click && delayMs_ > 0;
}

bool SlideshowPreview::viewerAdvances() const {
    return options_.advance == MovieAdvance::Click;
}

int SlideshowPreview::following() const {
    if (current_ + 1 < paths_.size())
        return current_ + 1;
    return options_.atEnd == MovieEnd::Loop && !paths_.isEmpty() ? 0 : -1;
}

double SlideshowPreview::fadeSeconds() const {
    const double fade = options_.crossfadeSeconds;
    if (!(fade > 0) || paths_.size() < 2)
        return 0;
    if (viewerAdvances())
        return fade;
    return timed() ? std::min(fade, delayMs_ / 2000.0) : 0;
}

void SlideshowPreview::goTo(int index) {
    current_ = index;
    started_ = clock_();
    pausedAt_ = 0;
    ended_ = false;
    fadeStarted_.reset();
    fadeTo_ = -1;
    mix_ = 0;
    showPicture();
    updateTitle();
    schedule();
    update();
}

void SlideshowPreview::showPicture() {
    // The picture on show when at hand; else decoded in the background, the picture before
    // staying until it is replaced. The next one is decoded ahead, so that a fade never waits.
    if (paths_.isEmpty() || !prepared_) {
        loading_ = false;
        picture_ = QImage();
        pictureSize_ = QSize();
        return;
    }
    for (auto it = decoded_.begin(); it != decoded_.end();)
        if (it.key() == current_ || it.key() == following() || it.key() == fadeTo_)
            ++it;
        else
            it = decoded_.erase(it);
    const auto shown = decoded_.constFind(current_);
    loading_ = shown == decoded_.constEnd();
    if (!loading_) {
        picture_ = shown->image;
        pictureSize_ = shown->size;
    }
    decode(current_);
    decode(following());
}

namespace {

// An image decoded for the preview: its upright size as stored, and the picture no larger
// than it is drawn (the JPEG decoder scales as it reads).
struct ShownPicture {
    QSize size;
    QImage image;
};

ShownPicture DecodeForStage(const QString& path, const QSize& stage, const QRect& area,
                            MovieFit fit, bool chosenStage) {
    RegularImageReader file(path);
    QImageReader& reader = file.reader();
    reader.setAutoTransform(true);
    ShownPicture shown;
    shown.size = UprightSize(reader);
    const QRectF target = ImageRect(shown.size, stage, area, fit, chosenStage);
    if (target.isEmpty())
        return shown;
    const QSize want = target.size().toSize().expandedTo(QSize(1, 1)).boundedTo(shown.size);
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    reader.setScaledSize(turned ? want.transposed() : want);
    shown.image = reader.read();
    return shown;
}

} // namespace

void SlideshowPreview::decode(int index) {
    if (index < 0 || !prepared_ || decoded(index) || decoding_.contains(index))
        return;
    decoding_.insert(index);
    RunInBackground(
        this,
        [path = paths_[index], stage = stage_, area = rect(), fit = options_.fit,
         chosen = !options_.size.isEmpty()] {
            return DecodeForStage(path, stage, area, fit, chosen);
        },
        [this, index, generation = generation_](const ShownPicture& shown) {
            if (generation != generation_)
                return; // decoded for another window size
            decoding_.remove(index);
            if (index != current_ && index != following() && index != fadeTo_)
                return; // the show has moved on meanwhile
            decoded_.insert(index, Decoded{shown.size, shown.image, generation_});
            if (index == current_)
                showPicture();
            update();
        });
}

void SlideshowPreview::catchUp() {
    if (paths_.isEmpty())
        return;
    const double now = clock_();
    const int before = current_;
    if (fadeStarted_) {
        // Advanced by the viewer: the fade runs its time, then the next image waits.
        const double fade = fadeSeconds();
        const double mix = fade > 0 ? (now - *fadeStarted_) / fade : 1;
        if (mix >= 1) {
            goTo(fadeTo_);
            return;
        }
        mix_ = std::max(0.0, mix);
    } else if (timed() && !paused_ && !ended_) {
        const double delay = delayMs_ / 1000.0;
        double elapsed = now - started_;
        for (int behind = 0; elapsed >= delay; ++behind) {
            const int next = following();
            if (next < 0) {
                ended_ = true; // a show that stops stays on its last image
                break;
            }
            current_ = next;
            started_ += delay;
            elapsed -= delay;
            if (behind > paths_.size()) {
                // Far behind the clock (the machine slept): the image's time starts now.
                started_ = now;
                elapsed = 0;
            }
        }
        // Over the last seconds of an image's time the next one fades in; none follows the
        // last image of a show that stops.
        const double fade = fadeSeconds();
        const int next = following();
        mix_ = 0;
        fadeTo_ = -1;
        if (!ended_ && fade > 0 && next >= 0 && next != current_ && elapsed > delay - fade) {
            fadeTo_ = next;
            mix_ = std::min(1.0, (elapsed - (delay - fade)) / fade);
        }
    }
    if (current_ != before) {
        showPicture();
        updateTitle();
    }
    schedule();
    update();
}

void SlideshowPreview::schedule() {
    timer_.stop();
    // A fade is drawn anew about 30 times a second; otherwise the preview wakes when the next
    // fade begins or the image's time is over.
    constexpr double FadeStep = 0.033;
    std::optional<double> wait;
    if (fadeStarted_) {
        wait = FadeStep;
    } else if (timed() && !paused_ && !ended_) {
        const double delay = delayMs_ / 1000.0;
        const double elapsed = clock_() - started_;
        const double fade = fadeSeconds();
        const int next = following();
        const bool fades = fade > 0 && next >= 0 && next != current_;
        if (fades && elapsed >= delay - fade)
            wait = std::min(FadeStep, delay - elapsed);
        else if (fades)
            wait = delay - fade - elapsed;
        else
            wait = delay - elapsed;
    }
    if (wait)
        timer_.start(int(std::clamp(std::ceil(*wait * 1000.0), 1.0, double(INT_MAX))));
}

void SlideshowPreview::updateTitle() {
    QString title = QStringLiteral("Preview Slideshow");
    if (!paths_.isEmpty())
        // The viewer counts the images from 1.
        title += QStringLiteral(" - %1/%2 %3")
                     .arg(current_ + 1)
                     .arg(paths_.size())
                     .arg(QFileInfo(paths_[current_]).fileName());
    if (paused_)
        title += QStringLiteral(" (paused)");
    if (!prepared_)
        title += QStringLiteral(" (preparing)");
    setWindowTitle(title);
}

void SlideshowPreview::step(int by) {
    if (paths_.isEmpty())
        return;
    const int n = int(paths_.size());
    int to = current_ + by;
    if (options_.atEnd == MovieEnd::Loop)
        to = (to % n + n) % n;
    else
        to = std::clamp(to, 0, n - 1);
    if (to == current_ && by != 0 && options_.atEnd == MovieEnd::Stop)
        return; // no further than the first or the last
    goTo(to);
}

void SlideshowPreview::advance() {
    if (paths_.isEmpty())
        return;
    if (fadeStarted_) {
        goTo(fadeTo_); // a second press finishes the fade at once
        return;
    }
    const int next = following();
    if (next < 0 || next == current_)
        return;
    if (fadeSeconds() > 0) {
        fadeStarted_ = clock_();
        fadeTo_ = next;
        mix_ = 0;
        decode(next);
        schedule();
        update();
    } else {
        goTo(next);
    }
}

void SlideshowPreview::setPaused(bool paused) {
    if (viewerAdvances())
        return; // nothing runs by itself
    if (delayMs_ == 0)
        paused = true;
    if (paused != paused_) {
        // A paused image keeps the time it has had; it goes on from there.
        const double now = clock_();
        if (paused)
            pausedAt_ = now - started_;
        else
            started_ = now - pausedAt_;
    }
    paused_ = paused;
    schedule();
    updateTitle();
}

void SlideshowPreview::drawImage(QPainter& painter, const QSize& size, const QImage& image,
                                 double opacity) {
    const QRectF stage = StageRect(stage_, rect());
    const StagePlacement at = PlaceOnStage(size, stage_, options_.fit, !options_.size.isEmpty());
    if (image.isNull() || at.picture.isEmpty())
        return;
    painter.save();
    painter.setClipRect(OnWindow(at.shown, stage_, stage));
    painter.setOpacity(opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(OnWindow(at.picture, stage_, stage), image);
    painter.restore();
}

void SlideshowPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const QRectF stage = StageRect(stage_, rect());
    if (!prepared_) {
        p.setPen(Qt::lightGray);
        p.drawText(rect(), int(Qt::AlignCenter), QStringLiteral("Preparing the preview..."));
        return;
    }
    if (stage.isEmpty())
        return;
    // The movie's background around the pictures.
    p.fillRect(stage, options_.background);
    if (!picture_.isNull())
        drawImage(p, pictureSize_, picture_, 1.0);
    else if (!paths_.isEmpty() && !loading_) {
        p.setPen(Qt::darkGray);
        p.drawText(stage, int(Qt::AlignCenter | Qt::TextWordWrap),
                   QStringLiteral("%1\ncannot be shown.").arg(paths_[current_]));
    }
    const auto next = decoded_.constFind(fadeTo_);
    if (mix_ > 0 && next != decoded_.constEnd())
        drawImage(p, next->size, next->image, mix_);
}

void SlideshowPreview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        if (viewerAdvances())
            advance();
        else
            step(1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        step(-1);
        break;
    case Qt::Key_Home:
        goTo(0);
        break;
    case Qt::Key_End:
        if (!paths_.isEmpty())
            goTo(int(paths_.size()) - 1);
        break;
    case Qt::Key_Space:
        // Steps on where the viewer advances the show, as in the movie; pauses a timed one.
        if (viewerAdvances())
            advance();
        else
            setPaused(!paused_);
        break;
    case Qt::Key_F11:
        if (isFullScreen())
            showNormal();
        else
            showFullScreen();
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void SlideshowPreview::mousePressEvent(QMouseEvent* event) {
    // The movie takes a click where the viewer moves it on.
    if (event->button() != Qt::LeftButton || options_.advance == MovieAdvance::Time) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (viewerAdvances())
        advance();
    else
        step(1);
    event->accept();
}

void SlideshowPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Decoded again for the new size when it grew past the picture in hand (the pictures in
    // hand stay on show meanwhile).
    const QRectF target =
        ImageRect(pictureSize_, stage_, rect(), options_.fit, !options_.size.isEmpty());
    const double wanted = std::min(target.width(), double(pictureSize_.width()));
    if (!paths_.isEmpty() && prepared_ && (picture_.isNull() || wanted > picture_.width() * 1.05)) {
        ++generation_;
        decoding_.clear();
        showPicture();
    }
}

} // namespace vm
