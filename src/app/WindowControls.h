#pragma once
// The main window's options panel and progress bar as the conversion run sees them.

#include "ProgressBar.h"
#include "convert/ConversionRun.h"
#include "platform/SettingsStore.h"

#include <QLineEdit>
#include <QRadioButton>
#include <functional>

namespace vm {

class WindowControls : public ConversionControls {
public:
    // The controls the run reads, and the bar it drives.
    struct Panel {
        const QRadioButton* manyToOne;
        const QRadioButton* oneToOne;
        const QRadioButton* saveToFolder;
        const QRadioButton* saveBesideSource;
        const QLineEdit* delay;
        const QLineEdit* outputFolder;
        ProgressBar* bar;
    };

    // showBar brings the bar into view on a form that is scrolled away from it.
    WindowControls(const Panel& panel, const SettingsStore& settings,
                   std::function<void()> showBar);

    bool manyToOne() const override { return panel_.manyToOne->isChecked(); }
    bool oneToOne() const override { return panel_.oneToOne->isChecked(); }
    bool saveToFolder() const override { return panel_.saveToFolder->isChecked(); }
    bool saveBesideSource() const override { return panel_.saveBesideSource->isChecked(); }
    QString delayText() const override { return panel_.delay->text(); }
    QString outputFolder() const override { return panel_.outputFolder->text(); }
    MovieOptions movieOptions() const override;
    void setProgressText(const QString& text) override;
    void setProgressValue(double value) override;

private:
    // When the run first shows its progress, a form scrolled up on a small screen brings the
    // bar into view; afterwards the user may scroll where he likes.
    void bringBarIntoView();

    Panel panel_;
    const SettingsStore& settings_;
    std::function<void()> showBar_;
    bool barShown_ = false;
};

} // namespace vm
