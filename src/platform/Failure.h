#pragma once
#include <QString>
#include <stdexcept>

namespace vm {

// A failed step: carries the one-line description the error trap shows.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& description) : std::runtime_error(description.toStdString()) {}
    QString description() const { return QString::fromStdString(what()); }
};

} // namespace vm
