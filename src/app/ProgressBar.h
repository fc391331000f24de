#pragma once
// The window's progress bar.

#include "convert/ToolRunner.h"

#include <QProgressBar>
#include <QString>

namespace vm {

// The progress bar: a value from 0 to 100 (fractions allowed) and a text shown inside. The
// converter's check of the listed files drives it directly.
class ProgressBar : public QProgressBar, public ProgressBarControl {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    void setProgress(double value);
    double progress() const { return value_; }
    void setCaption(const QString& text);
    QString caption() const { return caption_; }
    QString text() const override { return caption_; }
    void setProgressText(const QString& text) override { setCaption(text); }
    void setProgressValue(double value) override { setProgress(value); }

protected:
    // The caption is drawn inside the bar, centred, whatever the style would do with it.
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
    QString caption_;
};

} // namespace vm
