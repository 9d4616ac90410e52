// Included first into frames_folder.cpp on Windows: POSIX's two-argument mkdir, which the
// C runtime there takes with the path alone (folders have no mode bits on Windows).
#pragma once

#include <direct.h>

inline int mkdir(const char* path, unsigned /*mode*/) { return _mkdir(path); }
