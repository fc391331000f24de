#include "Skin.h"

namespace vm {

// First version: the skin lands with the appearance work.
void ApplySkin(QWidget*, const QList<QWidget*>&) {}

} // namespace vm
