# Writes a C++ source that holds one file's bytes as a std::string_view.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DHEADER=<header> -DNAME=<symbol> -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
set(body "// Written by cmake/embed_file.cmake from ${INPUT}; do not edit.\n#include \"${HEADER}\"\n\n")
string(APPEND body "namespace hostsim {\n\nnamespace {\nconst char kBytes[] = {${bytes}};\n}  // namespace\n\n")
string(APPEND body "const std::string_view ${NAME}(kBytes, ${size});\n\n}  // namespace hostsim\n")
file(WRITE "${OUTPUT}.new" "${body}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
