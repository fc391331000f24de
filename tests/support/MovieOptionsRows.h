#pragma once
// The movie's options as rows of a test table: the defaults with one change made.

#include "platform/MovieOptions.h"

#include <QMetaType>
#include <functional>

Q_DECLARE_METATYPE(vm::MovieOptions)

namespace vm::test {

// The default options with `change` made to them.
inline MovieOptions Changed(const std::function<void(MovieOptions&)>& change) {
    MovieOptions o;
    change(o);
    return o;
}

} // namespace vm::test
