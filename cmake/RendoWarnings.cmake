# Per-target warnings; the project's own code builds clean with them.
function(rendo_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wformat=2 -Wold-style-cast -Wnon-virtual-dtor
    -Woverloaded-virtual -Wshadow -Wno-missing-field-initializers)
endfunction()

# A library of one layer: sources listed explicitly, headers included as "<layer>/file.h".
function(rendo_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  rendo_warnings(${target})
endfunction()

# Programs of a sanitizer build carry their own sanitizer settings (suppressions for
# third-party libraries only).
function(rendo_sanitizer_defaults target)
  if(RENDO_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/sanitizer/sanitizer_defaults.cpp)
  endif()
endfunction()

# The tool's own settings file ships beside each program.
function(rendo_program_settings target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/config/rendo.ini
            $<TARGET_FILE_DIR:${target}>/rendo.ini
    # It holds a password: the owner's alone.
    COMMAND chmod 0600 $<TARGET_FILE_DIR:${target}>/rendo.ini)
endfunction()
