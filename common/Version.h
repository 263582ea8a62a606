#pragma once
// The program's version, set once by the build (the project's VERSION).

inline constexpr const char* kProgramVersion = TARNWICK_VERSION;
