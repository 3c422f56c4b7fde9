# Warning flags for every target of the project.
option(MATTELENS_WERROR "Treat warnings as errors (CI builds)" OFF)

function(mattelens_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic        # the common set
    -Wshadow                        # a local hiding a field or an outer name
    -Wconversion -Wsign-conversion  # silent narrowing between words, bytes and sizes
    -Wold-style-cast                # casts say which kind they are
    -Wnon-virtual-dtor
    -Wcast-align
    -Wnull-dereference
    -Wformat=2 -Wno-format-nonliteral  # checked formats; the message templates are data
  )
  # GCC 12 warns wrongly about std::string concatenation and assignment
  # (its bugs 105329 and 105651), at -O3 and on the i686 target above all.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow)
    target_link_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow)
  endif()
  # With link-time optimisation the code is compiled again when linked, and
  # warned about then: errors there too.
  if(MATTELENS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    target_link_options(${target} PRIVATE -Werror)
  endif()
endfunction()
