#pragma once
#include <QList>
#include <QWidget>

namespace vm {

// When the skin file x/o.cjs lies in the application folder (an ordinary file), the window
// and the given controls take the system's button-face colour.
void ApplySkin(QWidget* window, const QList<QWidget*>& colourable);

} // namespace vm
