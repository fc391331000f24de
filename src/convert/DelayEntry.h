#pragma once
// The delay box's text as seconds per image: the one reading that the box's own check and
// the conversion run share, so that the box lets pass exactly what the run can read; and why
// a movie cannot take the delay typed.

#include <QLocale>
#include <QString>
#include <optional>

namespace vm {

// The delay typed by the user; no value when the text is not a finite number. One "." or ","
// is the decimal point in every locale, so 0.5 and 0,5 are both half a second (and 1,000 is
// one second); other forms are read by the locale's rules (1,000.5 in English, 1.000,5 in
// German). Blanks around it and an exponent are allowed, other letters are not.
std::optional<double> ReadDelay(const QString& text, const QLocale& locale = QLocale());

// Why a many-to-one movie of this many images cannot be made with the delay as typed (blanks
// around it cut off) and as read (ReadDelay): no delay, no number, not above zero, or not one
// the movie can show, then with the delays that work (written in the locale's way). The empty
// text when the movie can be made.
QString DelayRefusal(const QString& typed, std::optional<double> delay, qsizetype images,
                     const QLocale& locale = QLocale());

} // namespace vm
