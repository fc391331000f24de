#pragma once
// Checks of the main window's form that the window's tests share: the controls by name, the part
// of the window they may show in, overlaps, and whether a control can be reached and clicked.

#include "app/MainWindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace vm::test {

// A control of the window by its form name (its object name); the test ends at once when the
// window has none of that name and kind.
template <typename T = QWidget> T* Find(MainWindow& w, const QString& name) {
    T* control = w.findChild<T*>(name);
    if (!control)
        qFatal("the main window has no %s named %s", T::staticMetaObject.className(),
               qPrintable(name));
    return control;
}

// The controls by their form names: PushButton5(w) and so on.
#define VM_FORM_CONTROL(Type, Name)                                                                \
    inline Type* Name(MainWindow& w) {                                                             \
        return Find<Type>(w, QStringLiteral(#Name));                                               \
    }
VM_FORM_CONTROL(QPushButton, PushButton1)
VM_FORM_CONTROL(QPushButton, PushButton2)
VM_FORM_CONTROL(QPushButton, PushButton3)
VM_FORM_CONTROL(QPushButton, PushButton4)
VM_FORM_CONTROL(QPushButton, PushButton5)
VM_FORM_CONTROL(QPushButton, PushButton6)
VM_FORM_CONTROL(QPushButton, PushButton7)
VM_FORM_CONTROL(QPushButton, PushButton8)
VM_FORM_CONTROL(FileListView, ListView1)
VM_FORM_CONTROL(QGroupBox, Frame1)
VM_FORM_CONTROL(QGroupBox, Frame2)
VM_FORM_CONTROL(QGroupBox, Frame5)
VM_FORM_CONTROL(QRadioButton, Option1)
VM_FORM_CONTROL(QRadioButton, Option2)
VM_FORM_CONTROL(QRadioButton, Option3)
VM_FORM_CONTROL(QRadioButton, Option4)
VM_FORM_CONTROL(QLabel, Label1)
VM_FORM_CONTROL(QLineEdit, Text1)
VM_FORM_CONTROL(QLineEdit, Text2)
VM_FORM_CONTROL(ProgressBar, ProgressBar1)
#undef VM_FORM_CONTROL

// The controls from top to bottom, left to right, by name.
inline std::vector<std::pair<QString, QWidget*>> NamedControls(MainWindow& w) {
    std::vector<std::pair<QString, QWidget*>> controls;
    for (const char* name :
         {"PushButton1", "ListView1",   "PushButton3", "PushButton4", "PushButton6",
          "PushButton7", "Frame1",      "Option1",     "Label1",      "Text1",
          "PushButton8", "Option2",     "Frame5",      "Option3",     "Frame2",
          "Text2",       "PushButton2", "Option4",     "PushButton5", "ProgressBar1"})
        controls.emplace_back(QString::fromLatin1(name), Find(w, QString::fromLatin1(name)));
    return controls;
}

inline QString NameOf(MainWindow& w, const QWidget* c) {
    for (const auto& [name, control] : NamedControls(w))
        if (control == c)
            return name;
    return c ? c->metaObject()->className() : QStringLiteral("nothing");
}

// The part of the window that shows the form: all of it but the scroll bars.
inline QRect ShownArea(MainWindow& w) {
    QRect r = w.rect();
    if (const QScrollBar* bar = w.form().verticalBar(); bar->isVisible())
        r.setRight(bar->mapTo(&w, QPoint(0, 0)).x() - 1);
    if (const QScrollBar* bar = w.form().horizontalBar(); bar->isVisible())
        r.setBottom(bar->mapTo(&w, QPoint(0, 0)).y() - 1);
    return r;
}

inline QString Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QRect InWindow(MainWindow& w, const QWidget* c) {
    return QRect(c->mapTo(&w, QPoint(0, 0)), c->size());
}

// The first two controls with one parent whose places overlap, or the empty text. "Save
// results to this folder:" reaches into the top edge of the folder frame below it as laid out,
// and lies above it there; that pair alone may touch.
inline QString FirstOverlap(MainWindow& w) {
    const auto controls = NamedControls(w);
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i].second;
            QWidget* b = controls[j].second;
            if (a->parentWidget() != b->parentWidget())
                continue;
            if ((a == Option3(w) && b == Frame2(w)) || (a == Frame2(w) && b == Option3(w))) {
                if (a->geometry().intersected(b->geometry()).height() > a->height() / 4)
                    return QStringLiteral("Option3 lies far into Frame2");
                continue;
            }
            if (a->geometry().intersects(b->geometry()))
                return QStringLiteral("%1 %2 and %3 %4")
                    .arg(controls[i].first, Text(a->geometry()), controls[j].first,
                         Text(b->geometry()));
        }
    return {};
}

// Scrolls the control into view as the form does for the focus, and tells what keeps it from
// being clicked there: it does not show whole (of a control larger than the window, less than
// half the window's room shows), or another widget lies on top of it. The empty text when it
// can be clicked.
inline QString CannotBeClicked(MainWindow& w, QWidget* c) {
    w.form().ensureVisible(c);
    const QRect r = InWindow(w, c);
    const QRect shown = ShownArea(w);
    const QRect seen = r.intersected(shown);
    auto enough = [](int seen, int whole, int room) {
        return whole <= room ? seen == whole : seen >= room / 2;
    };
    if (!enough(seen.width(), r.width(), shown.width()) ||
        !enough(seen.height(), r.height(), shown.height()))
        return QStringLiteral("of %1 at %2 only %3 shows in the window's %4")
            .arg(NameOf(w, c), Text(r), Text(seen), Text(shown));
    // The middle of a frame is another control; near its bottom left corner is the frame.
    const bool frame = qobject_cast<QGroupBox*>(c) != nullptr;
    const QPoint probe = frame ? QPoint(r.left() + 3, r.bottom() - 3) : seen.center();
    QWidget* under = w.childAt(probe);
    if (under != c && !c->isAncestorOf(under))
        return QStringLiteral("%1 is covered by %2 at %3,%4")
            .arg(NameOf(w, c), NameOf(w, under))
            .arg(probe.x())
            .arg(probe.y());
    return {};
}

} // namespace vm::test
