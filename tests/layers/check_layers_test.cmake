# The layer check itself: on a small tree that keeps to the layers it passes,
# and each kind of include that runs against them fails the check with a line
# naming the file and the include.
#
#   cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch folder> -P check_layers_test.cmake

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "CHECK (the layer check) and WORK (a scratch folder) must be set")
endif()

# A tree that keeps to the layers: each layer includes what it may.
set(CLEAN_TREE
  "src/text/pattern.h|#include <string>"
  "src/platform/platform.h|"
  "src/tables/data_table.h|#include \"platform/platform.h\""
  "src/host_interface/host_control.h|#include \"tables/data_table.h\""
  "src/exchange/column_map.h|#include \"tables/data_table.h\""
  "src/export/exchange_writer.cpp|#include \"exchange/column_map.h\"\n#include \"host_interface/host_control.h\""
  "src/import/row_import.cpp|#include \"exchange/column_map.h\""
  "src/plugin/entry.cpp|#include \"export/exchange_writer.cpp\"\n#include \"import/row_import.cpp\""
  "host/profile_host.h|#include \"host_interface/host_control.h\""
  "tools/commands/command_import.cpp|#include \"host/profile_host.h\"\n#include \"import/row_import.cpp\"\n#include \"profile/backups.h\""
  "tools/profile/backups.h|#include \"terminal/console.h\""
  "tools/terminal/console.h|"
  "tests/support/scratch.h|#include \"host/profile_host.h\""
  "tests/tables/dtb_builder.h|")

function(write_tree dir)
  file(REMOVE_RECURSE "${dir}")
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} name)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${entry}" ${start} -1 text)
    string(REPLACE "\\n" "\n" text "${text}")
    file(WRITE "${dir}/${name}" "${text}\n")
  endforeach()
endfunction()

function(run_check dir result output)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${dir} -P "${CHECK}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} "${code}" PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")

write_tree("${WORK}/clean" ${CLEAN_TREE})
run_check("${WORK}/clean" code output)
if(NOT code EQUAL 0)
  string(APPEND failures "a tree that keeps to the layers was refused:\n${output}\n")
endif()

# Each case: the file added to the clean tree, and the include it holds.
set(CASES
  "src/tables/value.h|host_interface/host_control.h"
  "src/host_interface/box.cpp|export/exchange_writer.cpp"
  "src/text/xml.cpp|exchange/column_map.h"
  "src/platform/dialogs.cpp|plugin/entry.cpp"
  "src/tables/file.cpp|import/row_import.cpp"
  "src/export/command.cpp|plugin/entry.cpp"
  "src/import/command.cpp|plugin/entry.cpp"
  "src/import/reader.cpp|export/exchange_writer.cpp"
  "src/exchange/keys.h|import/row_import.cpp"
  "src/export/writer.cpp|host/profile_host.h"
  "tools/commands/command_show.cpp|support/scratch.h"
  "tools/profile/backups.cpp|commands/command_import.cpp"
  "host/profile_host.cpp|../tests/tables/dtb_builder.h")
set(index 0)
foreach(case IN LISTS CASES)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} name)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${case}" ${start} -1 include)
  math(EXPR index "${index} + 1")
  set(dir "${WORK}/case${index}")
  write_tree("${dir}" ${CLEAN_TREE} "${name}|#include \"${include}\"")
  run_check("${dir}" code output)
  set(expected "${name} includes \"${include}\"")
  if(code EQUAL 0)
    string(APPEND failures "${expected}: the check passed\n")
  else()
    string(FIND "${output}" "${expected}" found)
    if(found EQUAL -1)
      string(APPEND failures "${expected}: the check failed without naming it:\n${output}\n")
    endif()
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
