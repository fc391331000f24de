#pragma once
#include <QString>
#include <stdexcept>

namespace vm {

// The runtime-error descriptions the program's own steps raise, as the error box shows them.
namespace errors {
inline constexpr char InvalidCall[] = "Invalid procedure call or argument";
inline constexpr char TypeMismatch[] = "Type mismatch";
inline constexpr char DivisionByZero[] = "Division by zero";
inline constexpr char Overflow[] = "Overflow";
inline constexpr char InvalidPicture[] = "Invalid picture";
// For a failure that carries no description of its own.
inline constexpr char UnknownError[] = "Unknown error";
} // namespace errors

// A failed step: carries the one-line description the error trap shows.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& description) : std::runtime_error(description.toStdString()) {}
    QString description() const { return QString::fromStdString(what()); }
};

} // namespace vm
