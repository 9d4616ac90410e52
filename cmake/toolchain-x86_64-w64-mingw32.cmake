# Cross-compiling for 64-bit Windows (x86_64) with Debian's MinGW-w64 GCC: the Windows
# test build for machines that cannot run 32-bit x86 code (and so no 32-bit Wine).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LUMORA_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
