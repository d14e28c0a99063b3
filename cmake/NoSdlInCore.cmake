# Fails the configure step when a source of the pure game library names SDL.
function(mirelvon_check_no_sdl)
  foreach(dir core stages screens records ui)
    file(GLOB_RECURSE files
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(f IN LISTS files)
      file(STRINGS ${f} hits REGEX "#[ \t]*include[ \t]*[<\"](SDL|SDL2/)")
      if(hits)
        message(FATAL_ERROR "${f} includes SDL; the game library must stay free of it")
      endif()
    endforeach()
  endforeach()
endfunction()
mirelvon_check_no_sdl()
