# Cross-compiling for 32-bit Windows (i686) with Debian's MinGW-w64 GCC. The project adds
# -msse2 -mfpmath=sse for this processor, so float results equal the 64-bit builds'.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMORA_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
