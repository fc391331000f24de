#pragma once
// "Movie Options": the movie's size and how the pictures fit it, its background, the
// transition, the music, what follows the last picture and how the show advances, with an
// estimate of how large the many-to-one movie of the listed pictures will be. The estimate is
// worked out in the background; the dialog answers all the while.

#include "convert/MovieEstimate.h"
#include "platform/Desktop.h"
#include "platform/MovieOptions.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vm {

class MovieOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // pictures: the listed files, whose movie the estimate is for.
    MovieOptionsDialog(Desktop& desktop, const MovieOptions& options, const QStringList& pictures,
                       QWidget* parent = nullptr);

    // The options as the controls stand.
    MovieOptions options() const;
    // The estimate as shown ("about 34 MB"), or what stands in its place meanwhile.
    QString estimateText() const;
    // Whether the pictures' facts and the music's size are in, so that the estimate shows.
    bool estimateReady() const { return facts_.has_value() && musicJob_ == 0; }

    // The sizes offered besides the original one and one typed in.
    static const QList<QSize>& OfferedSizes();

signals:
    // The estimate has been shown anew.
    void estimateShown();

private:
    void buildControls();
    void showOptions(const MovieOptions& o);
    void updateEnabled();
    void updateEstimate();
    // Reads the size of the music in the background, then shows the estimate anew.
    void updateMusicBytes();
    void chooseColour();
    void chooseMusic();
    void showColour(const QColor& colour);
    QSize chosenSize() const;

    Desktop& desktop_;
    MovieOptions start_;
    QColor colour_;
    std::optional<QList<PictureFacts>> facts_;
    qsizetype pictureCount_ = 0;
    qint64 musicBytes_ = 0; // an MP3 track goes into the movie as it is
    quint64 musicJob_ = 0;  // the reading of the music's size under way, or 0
    quint64 lastMusicJob_ = 0;

    QComboBox* size_;
    QSpinBox* width_;
    QSpinBox* height_;
    QComboBox* fit_;
    QPushButton* colourButton_;
    QComboBox* transition_;
    QDoubleSpinBox* seconds_;
    QLineEdit* music_;
    QPushButton* chooseMusic_;
    QPushButton* noMusic_;
    QCheckBox* spread_;
    QComboBox* atEnd_;
    QComboBox* advance_;
    QLabel* estimate_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace vm
