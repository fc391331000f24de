/*
 * Serves the conversion run's reads of the options panel, taking movie options from the stored
 * settings, and forwards progress text and values to the bar, bringing the bar into view before
 * the first update.
 */
#include "WindowControls.h"

#include <utility>

namespace vm {

WindowControls::WindowControls(const Panel& panel, const SettingsStore& settings,
                               std::function<void()> showBar)
    : panel_(panel), settings_(settings), showBar_(std::move(showBar)) {}

MovieOptions WindowControls::movieOptions() const {
    return ReadMovieOptions(settings_);
}

void WindowControls::setProgressText(const QString& text) {
    bringBarIntoView();
    panel_.bar->setCaption(text);
}

void WindowControls::setProgressValue(double value) {
    bringBarIntoView();
    panel_.bar->setProgress(value);
}

void WindowControls::bringBarIntoView() {
    // std::exchange marks the bar shown and returns the previous flag, so showBar_ runs at most
    // once, and not at all when it is empty.
    if (!std::exchange(barShown_, true) && showBar_)
        showBar_();
}

} // namespace vm
