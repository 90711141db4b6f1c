# The `docs` target: the API reference in <build>/docs/html, made by
# Doxygen from the headers that src/qel.h includes. Warnings (an undocumented
# public name among them) fail it unless QEL_DOCS_WARN_AS_ERROR is off.
option(QEL_DOCS_WARN_AS_ERROR "Fail the docs target on any Doxygen warning" ON)

file(STRINGS ${PROJECT_SOURCE_DIR}/src/qel.h qel_includes REGEX "^#include \"")
set(QEL_DOCS_INPUT "${PROJECT_SOURCE_DIR}/src/qel.h")
foreach(line ${qel_includes})
  string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
  string(APPEND QEL_DOCS_INPUT " \\\n    ${PROJECT_SOURCE_DIR}/src/${header}")
endforeach()
set(QEL_DOCS_OUTPUT_DIR ${PROJECT_BINARY_DIR}/docs)
if(QEL_DOCS_WARN_AS_ERROR)
  # Every warning is listed before the run fails.
  set(QEL_DOCS_WARN_AS_ERROR FAIL_ON_WARNINGS)
else()
  set(QEL_DOCS_WARN_AS_ERROR NO)
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${QEL_DOCS_OUTPUT_DIR}/Doxyfile @ONLY)

find_program(DOXYGEN_EXECUTABLE doxygen)
if(DOXYGEN_EXECUTABLE)
  add_custom_target(docs
    COMMAND ${DOXYGEN_EXECUTABLE} ${QEL_DOCS_OUTPUT_DIR}/Doxyfile
    COMMAND ${CMAKE_COMMAND} -E echo "API reference: ${QEL_DOCS_OUTPUT_DIR}/html/index.html"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Doxygen: the API reference"
    VERBATIM)
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "docs: doxygen was not found; install it (Debian: apt-get install doxygen) and configure again"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
