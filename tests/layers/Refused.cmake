# Builds COMPILES, which must compile, then REFUSED, which the compiler must refuse for want
# of HEADER; prints the compiler's line.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${COMPILES}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${COMPILES} must compile:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${REFUSED}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "${REFUSED} compiled: the build lets ${HEADER} through")
endif()
string(REPLACE "." "\\." header_pattern "${HEADER}")
# gcc: "fatal error: x/y.h: No such file or directory"; clang: "fatal error: 'x/y.h' file not found"
string(REGEX MATCH "[^\n]*fatal error: '?${header_pattern}'?(: No such file or directory| file not found)"
       refusal "${output}")
if(NOT refusal)
  message(FATAL_ERROR "${REFUSED} failed for another reason than ${HEADER}:\n${output}")
endif()
message("${REFUSED} refused: ${refusal}")
