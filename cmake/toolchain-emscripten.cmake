# WebAssembly with Debian's emscripten: the browser's front end and the unit
# suite, which runs under node. C++ exceptions are caught (the game shows an
# error and goes on), so every object and the link use the libraries built
# with them.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_C_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1")
