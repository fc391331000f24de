#include "PlayerWindow.h"

#include "platform/Desktop.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace vm {

namespace {

// The one line a box gives for a movie the player cannot show, with where to find a player
// that may.
QString CannotPlayText(const SwfError& error) {
    const QString part = QString::fromStdString(error.what());
    const QString first =
        error.kind() == SwfError::Kind::Unsupported
            ? QStringLiteral("Velmarrow's player cannot show a part of this movie: %1.").arg(part)
            : QStringLiteral("Velmarrow's player cannot show this movie: %1.").arg(part);
    return first + QStringLiteral("\r\n\r\nRuffle, a Flash Player emulator, may show it: %1")
                       .arg(QLatin1String(kRuffleDownloads));
}

} // namespace

PlayerWindow* PlayerWindow::Open(const QString& path, Desktop& desktop) {
    try {
        auto movie = std::make_shared<const SwfMovie>(
            SwfMovie::ReadFile(QFile::encodeName(path).toStdString()));
        auto* w = new PlayerWindow(std::move(movie), path, desktop);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    } catch (const SwfError& e) {
        desktop.messageBox(CannotPlayText(e), QStringLiteral("Velmarrow"), BoxIcon::Exclamation);
    } catch (const std::bad_alloc&) {
        desktop.messageBox(
            CannotPlayText(SwfError(SwfError::Kind::Unsupported, "more than the memory holds")),
            QStringLiteral("Velmarrow"), BoxIcon::Exclamation);
    }
    return nullptr;
}

PlayerWindow::PlayerWindow(std::shared_ptr<const SwfMovie> movie, const QString& path,
                           Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window), movie_(std::move(movie)), desktop_(desktop), playhead_(*movie_),
      cache_(std::make_unique<PictureCache>(*movie_, 3)) {
    setWindowTitle(QStringLiteral("%1 - Velmarrow").arg(QFileInfo(path).fileName()));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The movie's size, fitted to the screen.
    QSize size(int(movie_->StageWidth()), int(movie_->StageHeight()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size() * 0.9;
        if (size.width() > room.width() || size.height() > room.height())
            size.scale(room, Qt::KeepAspectRatio);
    }
    resize(size.expandedTo(QSize(1, 1)));
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PlayerWindow::advance);
    if (movie_->HasSound())
        sound_ = new SoundOutput(*movie_, this);
    playhead_.Start();
    restartClock();
    changed();
    // A compressed movie is read on while it plays: the pictures of the frames read meanwhile
    // are decoded ahead, and what stops the reading closes the window with the box it would
    // have given at once.
    auto* reading = new QTimer(this);
    connect(reading, &QTimer::timeout, this, [this, reading] {
        const bool more = movie_->Reading();
        lookAhead();
        if (more)
            return;
        reading->deleteLater();
        if (const auto failure = movie_->Failure()) {
            desktop_.messageBox(CannotPlayText(*failure), QStringLiteral("Velmarrow"),
                                BoxIcon::Exclamation);
            close();
        }
    });
    reading->start(100);
}

PlayerWindow::~PlayerWindow() = default;

QRectF PlayerWindow::stageRect() const {
    const double sw = movie_->StageWidth(), sh = movie_->StageHeight();
    const double s = std::min(width() / sw, height() / sh);
    return QRectF((width() - sw * s) / 2, (height() - sh * s) / 2, sw * s, sh * s);
}

namespace {

QRectF Mapped(const SwfMatrix& m, double x0, double y0, double x1, double y1) {
    const double xs[] = {x0, x1}, ys[] = {y0, y1};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (double x : xs)
        for (double y : ys) {
            const double px = m.a * x + m.c * y + m.tx, py = m.b * x + m.d * y + m.ty;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

// The colours of a picture through a colour transform (its alpha goes to the opacity).
QImage Coloured(QImage image, const SwfColorTransform& t) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int c[3] = {qRed(row[x]), qGreen(row[x]), qBlue(row[x])};
            int o[3];
            for (int i = 0; i < 3; ++i)
                o[i] = std::clamp(c[i] * t.mult[i] / 256 + t.add[i], 0, 255);
            row[x] = qRgb(o[0], o[1], o[2]);
        }
    }
    return image;
}

} // namespace

std::vector<PlayerDraw> PlayerWindow::draws(size_t frame) const {
    std::vector<PlayerDraw> out;
    const QRectF r = stageRect();
    const SwfRect& st = movie_->Stage();
    SwfMatrix view;
    view.a = view.d = r.width() / (st.xMax - st.xMin);
    view.tx = r.x() - st.xMin * view.a;
    view.ty = r.y() - st.yMin * view.d;
    const auto Add = [&](const SwfShape& s, const SwfMatrix& m, const SwfColorTransform& cx) {
        const SwfMatrix w = m.Then(view);
        PlayerDraw d;
        d.clip = Mapped(w, s.area.xMin, s.area.yMin, s.area.xMax, s.area.yMax);
        d.opacity = cx.Alpha();
        d.colour = cx;
        if (d.clip.isEmpty() || d.opacity <= 0)
            return;
        if (s.picture == 0) {
            d.rgba = s.rgba;
            if ((s.rgba & 0xFF) != 0)
                out.push_back(d);
            return;
        }
        const SwfPicture& p = movie_->Picture(s.picture);
        const SwfMatrix t = s.fill.Then(w);
        d.key.picture = s.picture;
        d.target = Mapped(t, 0, 0, p.width, p.height);
        // Shown larger than the largest picture decoded: decoded at its own size and scaled
        // as it is drawn.
        const bool huge = d.target.width() * d.target.height() > SwfLimits::kMaxPicturePixels;
        if (t.b != 0 || t.c != 0 || t.a <= 0 || t.d <= 0 || huge) {
            d.rotated = true;
            d.transform = t;
            d.key.size = QSize(int(p.width), int(p.height));
        } else {
            d.key.size = QSize(std::max(1, int(std::lround(d.target.width()))),
                               std::max(1, int(std::lround(d.target.height()))));
        }
        out.push_back(d);
    };
    for (const SwfPlaced& p : *movie_->Frame(frame).shown) {
        switch (movie_->Kind(p.character)) {
        case SwfMovie::Character::Shape:
            Add(movie_->Shape(p.character), p.matrix, p.colour);
            break;
        case SwfMovie::Character::Button:
            for (const SwfButton::Part& part : movie_->Button(p.character).parts)
                if (part.up)
                    Add(movie_->Shape(part.character), part.matrix.Then(p.matrix), p.colour);
            break;
        default:
            break;
        }
    }
    return out;
}

void PlayerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const uint32_t bg = movie_->Background();
    painter.fillRect(rect(), QColor(int(bg >> 16 & 255), int(bg >> 8 & 255), int(bg & 255)));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const size_t frame = playhead_.Frame();
    for (const PlayerDraw& d : draws(frame)) {
        painter.save();
        painter.setClipRect(d.clip);
        painter.setOpacity(d.opacity);
        if (d.key.picture == 0) {
            painter.fillRect(d.clip, QColor(int(d.rgba >> 24), int(d.rgba >> 16 & 255),
                                            int(d.rgba >> 8 & 255), int(d.rgba & 255)));
        } else {
            QImage image = cache_->Get(d.key);
            if (!d.colour.KeepsColours())
                image = Coloured(std::move(image), d.colour);
            if (d.rotated) {
                const SwfMatrix& t = d.transform;
                painter.setTransform(QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty));
                painter.drawImage(QPointF(0, 0), image);
            } else if (image.size() == d.key.size) {
                painter.drawImage(d.target, image);
            }
        }
        painter.restore();
    }
    if (frame != painted_ || shown_ == 0) {
        painted_ = frame;
        ++shown_;
    }
    if (firstPaintAt_ < 0)
        firstPaintAt_ = desktop_.now();
    emit framePainted(qint64(frame));
}

void PlayerWindow::restartClock() {
    base_ = desktop_.now();
    ticks_ = 0;
    for (auto& [id, effect] : effects_)
        effect->hold(paused_);
    if (sound_ && sound_->available()) {
        if (!paused_ && playhead_.Playing())
            sound_->start(playhead_.Frame());
        else
            sound_->stop();
    }
    schedule();
}

void PlayerWindow::schedule() {
    if (paused_ || !playhead_.Playing()) {
        timer_.stop();
        return;
    }
    const double next = base_ + double(ticks_ + 1) / movie_->FrameRate();
    // Following the sound, the next frame may be due later than the desktop's clock says.
    const double wait = std::max(soundPlays() ? 0.005 : 0.0, next - desktop_.now());
    timer_.start(int(std::ceil(wait * 1000)));
}

void PlayerWindow::advance() {
    if (paused_ || !playhead_.Playing()) {
        schedule();
        return;
    }
    double elapsed = desktop_.now() - base_;
    if (sound_) {
        // The sound's clock leads while it keeps time; a device that falls a second behind is
        // given up rather than let it hold the pictures back.
        const double played = sound_->played();
        if (played >= 0 && elapsed - played > 1.0)
            sound_->drop();
        else if (played >= 0 && played > elapsed - 0.5)
            elapsed = played;
    }
    const long target = long(std::floor(elapsed * movie_->FrameRate()));
    if (target > ticks_) {
        const long steps = target - ticks_;
        // Behind time: frames in between are run (their actions count) but not painted.
        for (long i = 0; i < steps && playhead_.Playing(); ++i) {
            playhead_.Tick();
            startSounds();
        }
        due_ += steps;
        skipped_ += steps - 1;
        ticks_ = target;
        changed();
    }
    schedule();
}

void PlayerWindow::showFrame(size_t frame) {
    paused_ = true;
    playhead_.ShowFrame(frame);
    restartClock();
    changed();
}

void PlayerWindow::changed() {
    startSounds();
    lookAhead();
    update();
}

void PlayerWindow::startSounds() {
    for (const SwfStartSound& s : movie_->Frame(playhead_.Frame()).startSounds) {
        SoundOutput*& out = effects_[s.sound];
        if (!out) {
            try {
                out =
                    new SoundOutput(std::make_unique<EventSound>(*movie_, s.sound, s.loops), this);
            } catch (const std::exception&) {
                continue;
            }
        }
        // Never a second copy over one that plays; on its own time, whatever the frames do.
        if (out->available() && !out->playing()) {
            out->start(0);
            out->hold(paused_);
        }
    }
}

void PlayerWindow::lookAhead() {
    // The pictures of the frame on show, then those of the frames to come, until four more
    // (of the frames read so far: a compressed movie is read on while it plays).
    std::vector<PictureCache::Key> keys;
    const size_t n = movie_->FrameCount(), read = movie_->FramesRead();
    size_t fresh = 0;
    const SwfDisplayList* last = nullptr;
    for (size_t i = 0; i < std::min<size_t>(n, 2000) && fresh < 4; ++i) {
        const size_t f = (playhead_.Frame() + i) % n;
        if (f >= read)
            break;
        if (movie_->Frame(f).shown.get() == last)
            continue;
        last = movie_->Frame(f).shown.get();
        for (const PlayerDraw& d : draws(f))
            if (d.key.picture && std::find(keys.begin(), keys.end(), d.key) == keys.end()) {
                keys.push_back(d.key);
                fresh += i > 0;
            }
    }
    cache_->Ahead(keys);
}

void PlayerWindow::resizeEvent(QResizeEvent*) {
    lookAhead();
}

namespace {

// The Flash key code of a key, 0 for none.
uint8_t FlashKey(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Left:
        return 1;
    case Qt::Key_Right:
        return 2;
    case Qt::Key_Home:
        return 3;
    case Qt::Key_End:
        return 4;
    case Qt::Key_Up:
        return 14;
    case Qt::Key_Down:
        return 15;
    case Qt::Key_PageUp:
        return 16;
    case Qt::Key_PageDown:
        return 17;
    default:
        break;
    }
    const QString t = e->text();
    if (t.size() == 1 && t[0].unicode() >= 32 && t[0].unicode() <= 126)
        return uint8_t(t[0].unicode());
    return 0;
}

} // namespace

void PlayerWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->key() == Qt::Key_F11) {
        isFullScreen() ? showNormal() : showFullScreen();
        return;
    }
    const uint8_t code = FlashKey(e);
    if (!paused_ && code && playhead_.Answers(code)) {
        playhead_.Key(code);
        restartClock();
        changed();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Space:
        paused_ = !paused_;
        restartClock();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!paused_)
            return;
        playhead_.StepPicture(e->key() == Qt::Key_Right ? 1 : -1);
        break;
    case Qt::Key_Home:
        playhead_.Start();
        restartClock();
        break;
    case Qt::Key_End:
        playhead_.ShowFrame(0);
        playhead_.StepPicture(-1);
        restartClock();
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    changed();
}

void PlayerWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const QRectF r = stageRect();
    const SwfRect& st = movie_->Stage();
    const double s = (st.xMax - st.xMin) / r.width();
    const double x = (e->position().x() - r.x()) * s + st.xMin;
    const double y = (e->position().y() - r.y()) * s + st.yMin;
    if (playhead_.Click(x, y)) {
        restartClock();
        changed();
    }
}

} // namespace vm
