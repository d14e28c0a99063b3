# Windows x86-64 with mingw-w64's posix-thread compilers (GoogleTest needs
# std::thread and friends, which the win32 thread model lacks). Programs link
# statically so that no DLL has to travel beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(MIRELVON_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
