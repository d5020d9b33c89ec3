#pragma once
// The standard streams of a command-line program, which its caller may have closed (`<&-`, `>&-`).
namespace orma {

// Which of the standard input and output were closed when the process started.
struct TClosedStandardStreams {
    bool input = false;
    bool output = false;
};

// Tells whether the process started without its input or output, and puts the null device in the place
// of each closed stream, the error stream too (Unix), so that no file opened later takes over its number: a
// key file opened while the input is closed would otherwise be read as the input, a temporary file written as
// the output. Call before opening any file.
[[nodiscard]] TClosedStandardStreams OccupyClosedStandardStreams();

} // namespace orma
