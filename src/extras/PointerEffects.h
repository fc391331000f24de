#pragma once
// The window pointer follows the mouse: the hand over the push buttons, the normal pointer
// over the window's background, label, text boxes, option buttons and frames. A busy
// pointer is never replaced. Controls not named (option buttons of the save group, the
// progress bar) leave the pointer as it is.

#include "platform/Desktop.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QWidget>

namespace vm {

class PointerEffects : public QObject {
    Q_OBJECT
public:
    explicit PointerEffects(Desktop& desktop, QObject* parent = nullptr);

    // A mouse move over the control itself (not over one of its children) sets the
    // window pointer to p.
    void watch(QWidget* control, Pointer p);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a mouse move over any watched control does (the window's background, a button, a
    // frame alike): unless the window is busy, the pointer becomes p.
    void setPointerUnlessBusy(Pointer p);

    Desktop& desktop_;
    QHash<const QObject*, Pointer> pointerOver_;
};

// Installs the pointer effects on the window: the hand over handControls, the normal
// pointer over normalControls. The effects live as long as the window.
PointerEffects* InstallPointerEffects(Desktop& desktop, QWidget* window,
                                      const QList<QWidget*>& handControls,
                                      const QList<QWidget*>& normalControls);

} // namespace vm
