#pragma once
// The one error type of the converter: a message meant for the user, naming what failed.

#include <stdexcept>
#include <string>

namespace j2s {

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace j2s
