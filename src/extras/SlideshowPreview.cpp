#include "SlideshowPreview.h"

#include "fs/RegularFile.h"
#include "platform/Background.h"

#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <climits>
#include <cmath>

namespace vm {

namespace {

QSize UprightSize(QImageReader& reader) {
    const QSize stored = reader.size();
    if (!stored.isValid())
        return {};
    return (reader.transformation() & QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                               : stored;
}

} // namespace

QSize StageSize(const QStringList& paths) {
    QSize stage;
    for (const QString& p : paths) {
        RegularImageReader file(p);
        QImageReader& reader = file.reader();
        reader.setAutoTransform(true);
        const QSize s = UprightSize(reader);
        if (s.isValid() && !s.isEmpty())
            stage = stage.isValid() ? stage.expandedTo(s) : s;
    }
    return stage;
}

QRectF StageRect(const QSize& stageSize, const QRect& area) {
    if (stageSize.isEmpty() || area.isEmpty())
        return {};
    const QSizeF fitted = QSizeF(stageSize).scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    return {area.left() + (area.width() - fitted.width()) / 2,
            area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

QRectF ImageRect(const QSize& imageSize, const QSize& stageSize, const QRect& area) {
    const QRectF stage = StageRect(stageSize, area);
    if (stage.isEmpty() || imageSize.isEmpty())
        return {};
    QSizeF onStage = imageSize;
    if (onStage.width() > stageSize.width() || onStage.height() > stageSize.height())
        onStage = onStage.scaled(QSizeF(stageSize), Qt::KeepAspectRatio);
    const double k = stage.width() / stageSize.width();
    const QSizeF shown = onStage * k;
    return {stage.center().x() - shown.width() / 2, stage.center().y() - shown.height() / 2,
            shown.width(), shown.height()};
}

SlideshowPreview::SlideshowPreview(const QStringList& paths, int start,
                                   std::optional<double> delaySeconds, QWidget* parent)
    : QWidget(parent, Qt::Window), paths_(paths) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    current_ = paths_.isEmpty() ? 0 : std::clamp(start - 1, 0, int(paths_.size()) - 1);
    // Every image's header is read for the stage: in the background, as a long list takes
    // its time. Meanwhile the preview steps and says that it prepares.
    setCursor(Qt::BusyCursor);
    RunInBackground(
        this, [paths = paths_] { return StageSize(paths); },
        [this](const QSize& stage) {
            stage_ = stage;
            prepared_ = true;
            unsetCursor();
            const bool wasPaused = paused_;
            const int left = timer_.isActive() ? timer_.remainingTime() : -1;
            load();
            if (!wasPaused && left >= 0)
                timer_.start(left);
        });
    if (delaySeconds && std::isfinite(*delaySeconds) && *delaySeconds > 0)
        delayMs_ = int(std::clamp(std::llround(*delaySeconds * 1000.0), 1LL, (long long)INT_MAX));
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { step(1); });
    paused_ = delayMs_ == 0;
    resize(800, 600);
    load();
}

namespace {

// An image decoded for the preview: its upright size as stored, and the picture no larger
// than it is drawn (the JPEG decoder scales as it reads).
struct ShownPicture {
    QSize size;
    QImage image;
};

ShownPicture DecodeForStage(const QString& path, const QSize& stage, const QRect& area) {
    RegularImageReader file(path);
    QImageReader& reader = file.reader();
    reader.setAutoTransform(true);
    ShownPicture shown;
    shown.size = UprightSize(reader);
    const QRectF target = ImageRect(shown.size, stage, area);
    if (target.isEmpty())
        return shown;
    const QSize want = target.size().toSize().expandedTo(QSize(1, 1)).boundedTo(shown.size);
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    reader.setScaledSize(turned ? want.transposed() : want);
    shown.image = reader.read();
    return shown;
}

} // namespace

void SlideshowPreview::load() {
    // Decoded in the background; the picture before stays until it is replaced.
    const quint64 generation = ++loads_;
    loading_ = !paths_.isEmpty() && prepared_;
    if (loading_)
        RunInBackground(
            this,
            [path = paths_[current_], stage = stage_, area = rect()] {
                return DecodeForStage(path, stage, area);
            },
            [this, generation](const ShownPicture& shown) {
                if (generation != loads_)
                    return; // another image was asked for meanwhile
                loading_ = false;
                pictureSize_ = shown.size;
                picture_ = shown.image;
                update();
            });
    else {
        picture_ = QImage();
        pictureSize_ = QSize();
    }
    updateTitle();
    update();
    timer_.stop();
    if (!paused_ && delayMs_ > 0)
        timer_.start(delayMs_);
}

void SlideshowPreview::updateTitle() {
    QString title = QStringLiteral("Preview Slideshow");
    if (!paths_.isEmpty())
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
    current_ = ((current_ + by) % n + n) % n;
    load();
}

void SlideshowPreview::setPaused(bool paused) {
    if (delayMs_ == 0)
        paused = true;
    paused_ = paused;
    timer_.stop();
    if (!paused_)
        timer_.start(delayMs_);
    updateTitle();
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
    // The movie's background is white.
    p.fillRect(stage, Qt::white);
    const QRectF target = ImageRect(pictureSize_, stage_, rect());
    if (!picture_.isNull() && !target.isEmpty()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture_);
    } else if (!paths_.isEmpty() && !loading_) {
        p.setPen(Qt::darkGray);
        p.drawText(stage, int(Qt::AlignCenter | Qt::TextWordWrap),
                   QStringLiteral("%1\ncannot be shown.").arg(paths_[current_]));
    }
}

void SlideshowPreview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        step(1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        step(-1);
        break;
    case Qt::Key_Home:
        step(-current_);
        break;
    case Qt::Key_End:
        step(int(paths_.size()) - 1 - current_);
        break;
    case Qt::Key_Space:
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

void SlideshowPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Decoded again for the new size when it grew past the picture in hand.
    const QRectF target = ImageRect(pictureSize_, stage_, rect());
    if (!paths_.isEmpty() && (picture_.isNull() || target.width() > picture_.width() * 1.05)) {
        const bool wasPaused = paused_;
        const int left = timer_.isActive() ? timer_.remainingTime() : -1;
        load();
        if (!wasPaused && left >= 0)
            timer_.start(left);
    }
}

} // namespace vm
