# The part of the MinGW-w64 toolchain files that both Windows targets share: Debian's
# cross GCC of the posix thread model, cross-only search roots, self-contained executables.
# The including file sets CMAKE_SYSTEM_PROCESSOR and LUMORA_MINGW_TRIPLE first.
# LUMORA_WIN32_PREFIX names where the cross-built static libraries (SDL2, libpng) live.

set(CMAKE_SYSTEM_NAME Windows)

# The posix variant: the win32 variant has no std::thread or std::mutex in GCC 12.
set(CMAKE_C_COMPILER ${LUMORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMORA_MINGW_TRIPLE}-windres)

set(LUMORA_WIN32_PREFIX "" CACHE PATH "Install prefix of the cross-built static libraries")
# try_compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMORA_WIN32_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${LUMORA_MINGW_TRIPLE})
if(LUMORA_WIN32_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${LUMORA_WIN32_PREFIX})
endif()
# Headers, libraries and packages only from the cross roots, never the host's;
# programs (cmake, python) from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: the GCC runtime, libstdc++ and winpthreads linked in, so
# they import only DLLs that come with Windows; symbols stripped.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
