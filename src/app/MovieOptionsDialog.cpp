#include "MovieOptionsDialog.h"

#include "fs/Paths.h"
#include "platform/Background.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <iterator>

namespace vm {

namespace {

const QString Title = QStringLiteral("Movie Options");
const QString EstimateCaption = QStringLiteral("Size of the movie (many to one):");
// The sound files the converter takes.
const QString MusicFilter = QStringLiteral("Sound files (*.mp3 *.wav *.flac *.ogg)");
constexpr double FirstCrossfade = 1.0; // seconds offered when a crossfade is first chosen

QPushButton* PlainButton(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false); // Enter is OK wherever the focus is
    return b;
}

} // namespace

const QList<QSize>& MovieOptionsDialog::OfferedSizes() {
    static const QList<QSize> sizes{{1920, 1080}, {1280, 720}, {1024, 768}, {800, 600}};
    return sizes;
}

MovieOptionsDialog::MovieOptionsDialog(Desktop& desktop, const MovieOptions& options,
                                       const QStringList& pictures, QWidget* parent)
    : QDialog(parent), desktop_(desktop), start_(options), pictureCount_(pictures.size()) {
    setWindowTitle(Title);
    buildControls();
    showOptions(options);
    // The pictures' headers are read in the background; the estimate itself is a sum.
    if (pictures.isEmpty()) {
        facts_ = QList<PictureFacts>();
    } else {
        RunInBackground(
            this, [pictures] { return ReadPictureFacts(pictures); },
            [this](const QList<PictureFacts>& facts) {
                facts_ = facts;
                updateEstimate();
            });
    }
    updateEstimate();
}

void MovieOptionsDialog::buildControls() {
    auto* form = new QFormLayout;

    size_ = new QComboBox(this);
    size_->addItem(QStringLiteral("Original size"));
    for (const QSize& s : OfferedSizes())
        size_->addItem(MovieSizeText(s));
    size_->addItem(QStringLiteral("Other size"));
    width_ = new QSpinBox(this);
    height_ = new QSpinBox(this);
    for (QSpinBox* side : {width_, height_}) {
        side->setRange(1, MaxStageSide);
        side->setValue(side == width_ ? 1920 : 1080);
    }
    auto* typed = new QHBoxLayout;
    auto* widthLabel = new QLabel(QStringLiteral("&Width:"), this);
    widthLabel->setBuddy(width_);
    auto* heightLabel = new QLabel(QStringLiteral("&Height:"), this);
    heightLabel->setBuddy(height_);
    typed->addWidget(widthLabel);
    typed->addWidget(width_);
    typed->addWidget(heightLabel);
    typed->addWidget(height_);
    typed->addStretch();
    form->addRow(QStringLiteral("Movie si&ze:"), size_);
    form->addRow(QString(), typed);

    fit_ = new QComboBox(this);
    fit_->addItems({QStringLiteral("Shrink only larger pictures"),
                    QStringLiteral("Fit every picture whole"),
                    QStringLiteral("Fill the movie (cropping)")});
    form->addRow(QStringLiteral("&Fit:"), fit_);

    colourButton_ = PlainButton(QString(), this);
    form->addRow(QStringLiteral("&Background colour:"), colourButton_);

    transition_ = new QComboBox(this);
    transition_->addItems({QStringLiteral("Cut"), QStringLiteral("Crossfade")});
    seconds_ = new QDoubleSpinBox(this);
    seconds_->setRange(0.1, 60);
    seconds_->setDecimals(2);
    seconds_->setSingleStep(0.1);
    seconds_->setValue(FirstCrossfade);
    auto* fade = new QHBoxLayout;
    auto* secondsLabel = new QLabel(QStringLiteral("S&econds:"), this);
    secondsLabel->setBuddy(seconds_);
    fade->addWidget(transition_);
    fade->addWidget(secondsLabel);
    fade->addWidget(seconds_);
    fade->addStretch();
    form->addRow(QStringLiteral("&Transition:"), fade);

    music_ = new QLineEdit(this);
    music_->setReadOnly(true);
    music_->setPlaceholderText(QStringLiteral("None"));
    music_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);
    chooseMusic_ = PlainButton(QStringLiteral("&Choose..."), this);
    noMusic_ = PlainButton(QStringLiteral("&No music"), this);
    auto* music = new QHBoxLayout;
    music->addWidget(music_, 1);
    music->addWidget(chooseMusic_);
    music->addWidget(noMusic_);
    form->addRow(QStringLiteral("&Music:"), music);
    spread_ = new QCheckBox(QStringLiteral("&Spread the pictures over the music"), this);
    spread_->setToolTip(QStringLiteral("Each picture is shown for the music's length divided by "
                                       "the number of pictures; the delay is not used."));
    form->addRow(QString(), spread_);

    atEnd_ = new QComboBox(this);
    atEnd_->addItems({QStringLiteral("Start again"), QStringLiteral("Stay on the last picture")});
    form->addRow(QStringLiteral("At the en&d:"), atEnd_);

    advance_ = new QComboBox(this);
    advance_->addItems({QStringLiteral("By time"), QStringLiteral("By click or arrow keys"),
                        QStringLiteral("Both")});
    form->addRow(QStringLiteral("&Advance:"), advance_);

    estimate_ = new QLabel(this);
    estimate_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(EstimateCaption, estimate_);

    // The music's label leads to the button that chooses it.
    if (auto* musicLabel = qobject_cast<QLabel*>(form->labelForField(music)))
        musicLabel->setBuddy(chooseMusic_);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    ok_->setText(QStringLiteral("&OK"));
    cancel_->setText(QStringLiteral("Cancel")); // Escape
    ok_->setDefault(true);
    cancel_->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* whole = new QVBoxLayout(this);
    whole->addLayout(form);
    whole->addWidget(buttons);
    whole->setSizeConstraint(QLayout::SetFixedSize);

    const auto changed = [this] {
        updateEnabled();
        updateEstimate();
    };
    connect(size_, &QComboBox::currentIndexChanged, this, [this, changed] {
        // A size offered shows in the boxes, where it can be changed to one of one's own.
        const int i = size_->currentIndex() - 1;
        if (i >= 0 && i < OfferedSizes().size()) {
            width_->setValue(OfferedSizes()[i].width());
            height_->setValue(OfferedSizes()[i].height());
        }
        changed();
    });
    connect(width_, &QSpinBox::valueChanged, this, changed);
    connect(height_, &QSpinBox::valueChanged, this, changed);
    connect(fit_, &QComboBox::currentIndexChanged, this, changed);
    connect(transition_, &QComboBox::currentIndexChanged, this, changed);
    connect(colourButton_, &QPushButton::clicked, this, &MovieOptionsDialog::chooseColour);
    connect(chooseMusic_, &QPushButton::clicked, this, &MovieOptionsDialog::chooseMusic);
    connect(noMusic_, &QPushButton::clicked, this, [this] {
        music_->clear();
        updateEnabled();
    });

    QWidget* const order[] = {size_,       width_,   height_,      fit_,     colourButton_,
                              transition_, seconds_, chooseMusic_, noMusic_, spread_,
                              atEnd_,      advance_, ok_,          cancel_};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    music_->setFocusPolicy(Qt::NoFocus); // shown, never typed in: Choose and No music change it
}

void MovieOptionsDialog::showOptions(const MovieOptions& o) {
    int sizeIndex = 0;
    if (!o.size.isEmpty()) {
        const qsizetype offered = OfferedSizes().indexOf(o.size);
        sizeIndex = offered >= 0 ? int(offered) + 1 : int(OfferedSizes().size()) + 1;
        width_->setValue(o.size.width());
        height_->setValue(o.size.height());
    }
    size_->setCurrentIndex(sizeIndex);
    fit_->setCurrentIndex(int(o.fit));
    showColour(o.background.isValid() ? o.background : MovieOptions{}.background);
    transition_->setCurrentIndex(o.crossfadeSeconds > 0 ? 1 : 0);
    if (o.crossfadeSeconds > 0)
        seconds_->setValue(o.crossfadeSeconds);
    music_->setText(o.music);
    spread_->setChecked(o.spreadOverMusic);
    atEnd_->setCurrentIndex(int(o.atEnd));
    advance_->setCurrentIndex(int(o.advance));
    updateEnabled();
}

QSize MovieOptionsDialog::chosenSize() const {
    if (size_->currentIndex() == 0)
        return {};
    return {width_->value(), height_->value()};
}

MovieOptions MovieOptionsDialog::options() const {
    MovieOptions o;
    o.size = chosenSize();
    o.fit = static_cast<MovieFit>(fit_->currentIndex());
    o.background = colour_;
    o.crossfadeSeconds = transition_->currentIndex() == 1 ? seconds_->value() : 0;
    o.music = music_->text();
    o.spreadOverMusic = spread_->isChecked();
    o.atEnd = static_cast<MovieEnd>(atEnd_->currentIndex());
    o.advance = static_cast<MovieAdvance>(advance_->currentIndex());
    // Unchanged options keep their stored form (a crossfade's seconds to the last digit).
    if (start_.crossfadeSeconds > 0 && o.crossfadeSeconds > 0 &&
        std::abs(o.crossfadeSeconds - start_.crossfadeSeconds) < 0.005)
        o.crossfadeSeconds = start_.crossfadeSeconds;
    return o;
}

void MovieOptionsDialog::updateEnabled() {
    const bool typed = size_->currentIndex() == size_->count() - 1;
    width_->setEnabled(typed);
    height_->setEnabled(typed);
    seconds_->setEnabled(transition_->currentIndex() == 1);
    noMusic_->setEnabled(!music_->text().isEmpty());
    spread_->setEnabled(!music_->text().isEmpty());
}

void MovieOptionsDialog::updateEstimate() {
    if (!facts_) {
        estimate_->setText(QStringLiteral("working it out..."));
        return;
    }
    if (pictureCount_ == 0) {
        estimate_->setText(QStringLiteral("no pictures listed"));
    } else {
        const qint64 bytes = EstimateMovieBytes(*facts_, chosenSize(), options().fit);
        estimate_->setText(bytes > 0 ? AboutSizeText(bytes)
                                     : QStringLiteral("none of the pictures can be used"));
    }
    emit estimateShown();
}

QString MovieOptionsDialog::estimateText() const {
    return estimate_->text();
}

void MovieOptionsDialog::showColour(const QColor& colour) {
    colour_ = colour;
    QPixmap swatch(fontMetrics().height(), fontMetrics().height());
    swatch.fill(colour);
    {
        QPainter p(&swatch);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    }
    colourButton_->setIcon(QIcon(swatch));
    colourButton_->setText(ColourText(colour));
}

void MovieOptionsDialog::chooseColour() {
    if (const std::optional<QColor> chosen =
            desktop_.chooseColour(colour_, QStringLiteral("Background colour")))
        showColour(*chosen);
}

void MovieOptionsDialog::chooseMusic() {
    const QString now = music_->text();
    const QString start = now.isEmpty() ? QDir::homePath() : QFileInfo(now).absolutePath();
    const QString chosen = desktop_.openFile(QStringLiteral("Music"), MusicFilter, start);
    if (chosen.isEmpty())
        return;
    music_->setText(chosen);
    updateEnabled();
}

} // namespace vm
