#pragma once
// The converter's one error type, Failure: a message meant for the user, naming what failed. It is
// thrown where the problem is found and reported by main(). Its kinds say how it is reported:
//   UsageFailure   a wrong command line: exit status 2 and a pointer to --help
//   JpegFailure    JPEG data that cannot be used, with what is wrong with it
//   InputFailure   one listed input failed: "[i/n] PATH: REASON" (--skip-bad may leave it out)
// Any other Failure concerns the movie as a whole.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace j2s {

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UsageFailure : public Failure {
public:
    using Failure::Failure;
};

// What is wrong with JPEG data.
enum class JpegProblem {
    NotJpeg,
    Truncated,
    Corrupt,     // breaks the format
    Unsupported, // valid, but of a kind the converter does not take
    Damaged,     // the entropy-coded data does not decode whole
};

class JpegFailure : public Failure {
public:
    JpegFailure(JpegProblem problem, const std::string& reason)
        : Failure(reason), problem(problem) {}
    JpegProblem problem;
};

class InputFailure : public Failure {
public:
    InputFailure(size_t index, size_t count, const std::string& path, const std::string& reason)
        : Failure(reason), index(index), count(count), path(path) {}
    size_t index; // 0-based place among the listed inputs
    size_t count; // how many inputs are listed
    std::string path;
};

} // namespace j2s
