# Looks for the fault switch's names (WENDAX_FAULT, WENDAX_FAULT_LOG) in
# built programs:
#
#   cmake "-DSHIPPED=<files>" "-DWITH_SWITCH=<files>" -P check_fault_switch.cmake
#
# (the files of each list with | between them).
# Each file of SHIPPED must hold none of them, and must hold the name of the
# variable that every program of Wendax reads (WENDAX_SCRAMBLE_KEY), which
# shows that the search reads names of that kind in it; each file of
# WITH_SWITCH must hold them. Fails with one line per file that does not.

string(REPLACE "|" ";" SHIPPED "${SHIPPED}")
string(REPLACE "|" ";" WITH_SWITCH "${WITH_SWITCH}")
set(failures 0)
foreach(file IN LISTS SHIPPED WITH_SWITCH)
  if(NOT EXISTS "${file}")
    message(SEND_ERROR "${file}: not built")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} programs missing")
endif()

foreach(file IN LISTS SHIPPED)
  file(STRINGS "${file}" switch REGEX "WENDAX_FAULT")
  file(STRINGS "${file}" control REGEX "WENDAX_SCRAMBLE_KEY")
  if(switch)
    list(GET switch 0 first)
    message(SEND_ERROR "${file} ships with the fault switch: it holds \"${first}\"")
    math(EXPR failures "${failures} + 1")
  elseif(NOT control)
    message(SEND_ERROR "${file}: the search finds no WENDAX_SCRAMBLE_KEY in it either, so it proves nothing")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${file}: no fault switch")
  endif()
endforeach()

foreach(file IN LISTS WITH_SWITCH)
  file(STRINGS "${file}" switch REGEX "WENDAX_FAULT")
  if(NOT switch)
    message(SEND_ERROR "${file} is built for the tests but has no fault switch")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${file}: the fault switch is there")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures} programs wrong")
endif()
