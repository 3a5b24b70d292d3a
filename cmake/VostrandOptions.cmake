# Project-wide compile settings, applied per target through vostrand_target_defaults().

# Qt's headers dominate the compile: each library compiles the ones its files share once.
option(VOSTRAND_PRECOMPILE_HEADERS "Precompile the shared Qt and test headers per library" ON)

# vostrand_precompile_headers(<target> <set>): a set is a header of cmake/pch/ (qt_core,
# qt_widgets, qt_charts, tests, ui_tests), each including the sets it builds on. The first target
# of a set compiles it; the others reuse that one, so each set is compiled once per build.
function(vostrand_precompile_headers target set)
  if(NOT VOSTRAND_PRECOMPILE_HEADERS)
    return()
  endif()
  # GCC takes another target's header when only macros it never reads differ; clang does not.
  get_property(owner GLOBAL PROPERTY VOSTRAND_PCH_${set})
  if(owner AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${set}.h)
    set_property(GLOBAL PROPERTY VOSTRAND_PCH_${set} ${target})
  endif()
endfunction()

function(vostrand_target_defaults target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # -Winvalid-pch: a precompiled header that cannot be used would silently slow the build.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Winvalid-pch)
    if(VOSTRAND_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

if(VOSTRAND_SANITIZE)
  list(JOIN VOSTRAND_SANITIZE "," _vostrand_sanitizers)
  add_compile_options(-fsanitize=${_vostrand_sanitizers} -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_vostrand_sanitizers})
  # GCC's maybe-uninitialized analysis misfires on instrumented, inlined code (std::variant
  # moves of QString among them); it stays on in the plain builds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
