#include "Skin.h"
#include "platform/AppInfo.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

namespace vm {

namespace {
void SetBackground(QWidget* w, const QColor& colour) {
    if (!w)
        return;
    // Buttons fill their background from another role; here every control's background is
    // its window colour.
    w->setBackgroundRole(QPalette::Window);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour); // every colour group
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The skin file, found in the application folder.
QString SkinFile() {
    return InApplicationFolder(QStringLiteral("x/o.cjs"));
}

// True when the skin file is an ordinary file (not a folder, not hidden).
bool SkinFilePresent() {
    const QFileInfo info(SkinFile());
    return info.isFile() && !info.isHidden();
}

} // namespace

void ApplyPlainColours(QWidget* window, const QList<QWidget*>& colourable) {
    SetBackground(window, PlainBackground);
    for (QWidget* w : colourable)
        SetBackground(w, PlainBackground);
}

void ApplySkin(QWidget* window, const QList<QWidget*>& colourable) {
    if (!SkinFilePresent())
        return;
    // No skin component here: the colour change is the whole of the skin.
    const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
    SetBackground(window, buttonFace);
    for (QWidget* w : colourable)
        SetBackground(w, buttonFace);
}

} // namespace vm
