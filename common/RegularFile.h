#pragma once
// Reading a whole file that must be a regular one (config.ini, uploader
// files). The path is opened without blocking and the opened descriptor is
// checked, so a FIFO or device put there (or linked there) is refused at
// once instead of hanging the program, and what was checked is what is read.

#include <cstddef>
#include <cstdint>
#include <string>

struct RegularFileRead {
    enum class Outcome { Read, Missing, NotRegular, TooLarge, Failed } outcome = Outcome::Failed;
    int error = 0;      // errno of a Missing or Failed outcome
    std::string bytes;  // the contents when Read
};

// Reads the file at `path`, at most `limit` bytes (more is TooLarge). The
// text's capacity is its size plus `spare`, so a caller that edits it in
// place by that much does not reallocate a copy of it.
RegularFileRead readRegularFile(const std::string& path, std::size_t limit = SIZE_MAX, std::size_t spare = 0);
