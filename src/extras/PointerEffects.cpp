#include "PointerEffects.h"

#include <QMouseEvent>

namespace vm {

PointerEffects::PointerEffects(Desktop& desktop, QObject* parent)
    : QObject(parent), desktop_(desktop) {}

void PointerEffects::watch(QWidget* control, Pointer p) {
    if (!control)
        return;
    pointerOver_.insert(control, p);
    control->setMouseTracking(true);
    control->installEventFilter(this);
}

void PointerEffects::setPointerUnlessBusy(Pointer p) {
    if (desktop_.pointer() == Pointer::Wait)
        return;
    desktop_.setPointer(p);
}

bool PointerEffects::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove || !pointerOver_.contains(watched))
        return QObject::eventFilter(watched, event);
    auto* control = static_cast<QWidget*>(watched);
    // A move that a child did not take travels on to its parent; only the control that is
    // really under the mouse answers it.
    if (control->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
        return QObject::eventFilter(watched, event);
    // A disabled control takes no mouse moves: its first enabled container answers instead.
    QWidget* answering = control;
    while (answering && !answering->isEnabled())
        answering = answering->parentWidget();
    const auto it = pointerOver_.constFind(answering);
    if (it != pointerOver_.constEnd())
        setPointerUnlessBusy(*it);
    return QObject::eventFilter(watched, event);
}

PointerEffects* InstallPointerEffects(Desktop& desktop, QWidget* window,
                                      const QList<QWidget*>& handControls,
                                      const QList<QWidget*>& normalControls) {
    auto* effects = new PointerEffects(desktop, window);
    for (QWidget* w : handControls)
        effects->watch(w, Pointer::Custom);
    for (QWidget* w : normalControls)
        effects->watch(w, Pointer::Default);
    return effects;
}

} // namespace vm
