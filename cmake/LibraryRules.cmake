# The game library's two rules, checked at configure time and again as a
# test: no file of it names a system's headers (SDL, X11, Windows, the
# browser's), and includes run one way, from the front ends' shared session
# down to the leaves:
#   session -> game -> stages, records -> core
# The front ends (platform/*) sit above the library, side by side: each
# includes only itself and the library, never another front end's files.
# platform/disk is no front end but the desktop's disk, shared by the SDL and
# the Win32 programs, so those two may include it; the page and the front end
# without a window may not. The front end without a window (platform/headless)
# names no system at all, and reaches the game through the session only.
# As a test it runs as a script (cmake -P), where CMAKE_SOURCE_DIR is the
# working folder: the tree to check comes in as MIRELVON_SOURCE_DIR.
cmake_policy(SET CMP0057 NEW) # if(... IN_LIST ...) in script mode too
if(NOT DEFINED MIRELVON_SOURCE_DIR)
  set(MIRELVON_SOURCE_DIR ${CMAKE_SOURCE_DIR})
endif()
function(mirelvon_check_library_rules)
  set(allowed_core core)
  set(allowed_stages stages core)
  set(allowed_records records core)
  set(allowed_game game stages records core)
  set(allowed_session session game stages records core)
  set(library session game stages records core)
  set(allowed_headless platform/headless session records core)
  set(allowed_disk platform/disk ${library})
  set(allowed_sdl platform/sdl platform/disk ${library})
  set(allowed_win32 platform/win32 platform/disk ${library})
  set(allowed_web platform/web ${library})
  set(system_headers "SDL|SDL2/|X11/|[Ww]indows\\.h|mmsystem\\.h|xinput\\.h|emscripten|unistd\\.h|fcntl\\.h|sys/")
  set(front_ends platform/sdl platform/win32 platform/web platform/headless platform/disk)
  foreach(dir core stages records game session ${front_ends})
    get_filename_component(rules ${dir} NAME)
    file(GLOB_RECURSE files ${MIRELVON_SOURCE_DIR}/${dir}/*.cpp ${MIRELVON_SOURCE_DIR}/${dir}/*.h
         ${MIRELVON_SOURCE_DIR}/${dir}/*.inc)
    if(NOT files)
      message(FATAL_ERROR "${dir}/ holds no source: the include rules would check nothing there")
    endif()
    foreach(f IN LISTS files)
      # The front ends name their systems; the library and the front end
      # without a window name none.
      if(NOT dir IN_LIST front_ends OR rules STREQUAL "headless")
        file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*<(${system_headers})")
        if(hits)
          message(FATAL_ERROR "${f} includes a system's header (${hits}); the game library must stay free of them")
        endif()
      endif()
      # The front end without a window takes the standard library's headers alone.
      if(rules STREQUAL "headless")
        file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*<[^>]*[./][^>]*>")
        if(hits)
          message(FATAL_ERROR "${f} includes ${hits}: platform/headless/ takes no header beyond the standard library's")
        endif()
      endif()
      file(STRINGS ${f} includes REGEX "#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE ".*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" target "${line}")
        # platform/ counts by its second folder: one front end never includes another's files.
        if(target STREQUAL "platform")
          string(REGEX REPLACE ".*include[ \t]*\"(platform/[A-Za-z0-9_]+)/.*" "\\1" target "${line}")
        endif()
        if(NOT target IN_LIST allowed_${rules})
          message(FATAL_ERROR "${f} includes ${target}/: ${dir}/ may include only ${allowed_${rules}}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
mirelvon_check_library_rules()
