#pragma once
// The window's colours: white to begin with; with the skin file x/o.cjs in the application
// folder, the system's button-face colour.

#include <QColor>
#include <QList>
#include <QWidget>

namespace vm {

// The background of the window and of its option buttons, frames and label.
inline const QColor PlainBackground = QColor(0xFF, 0xFF, 0xFF);

// Gives the window and the given controls the plain white background.
void ApplyPlainColours(QWidget* window, const QList<QWidget*>& colourable);
// When the skin file lies in the application folder (an ordinary file), the window and the
// given controls take the system's button-face colour; otherwise nothing changes.
void ApplySkin(QWidget* window, const QList<QWidget*>& colourable);

} // namespace vm
