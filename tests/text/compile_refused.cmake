# Runs the compiler over cp1250_refused.cpp: without a case it must compile;
# with each case it must fail, in Cp1250. Variables: CXX, SOURCE, INCLUDE, CASES.
function(compile case result output)
  execute_process(
    COMMAND ${CXX} -std=c++17 -fsyntax-only -I${INCLUDE} -DWENDAX_REFUSED=${case} ${SOURCE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

compile(0 rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the file without a refused text does not compile:\n${out}")
endif()
foreach(case RANGE 1 ${CASES})
  compile(${case} rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "refused text ${case} compiled")
  endif()
  if(NOT out MATCHES "Cp1250")
    message(FATAL_ERROR "refused text ${case} failed for another reason:\n${out}")
  endif()
endforeach()
