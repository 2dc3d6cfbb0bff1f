# The layers of the source run one way:
#   bottom:  src/text, src/tables, src/platform, src/host_interface
#   above:   src/exchange, shared by src/export and src/import
#   top:     src/plugin
#   beside:  host/ (the profile host) and tools/ (the wendax tool); tests/
#   in tools/: the command line and the commands (tools/commands: each
#   command's file, with its options, help and run) above the parts they
#   share (tools/address_book, document, output, profile, terminal), which
#   know nothing of any command
# Every #include of a checked file is resolved the way the build finds it (the
# file's own folder, then src/, the project's root, tools/ and tests/), and the folder
# it lands in is held against the rules below. An include that resolves to no
# file of the project (a system or third-party header) is not looked at.
#
#   cmake -DROOT=<project root> -P check_layers.cmake
#
# Fails with one line per offending include, naming the file, the include
# and the rule it breaks.

if(NOT ROOT)
  message(FATAL_ERROR "layer check: ROOT, the project's root folder, is not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# Each rule: the folders whose files it checks, the folders they must not
# include from, and why.
set(RULES bottom tables exchange commands peers top tools)

set(bottom_FILES src/host_interface src/text src/tables src/platform)
set(bottom_BANNED src/export src/import src/exchange src/plugin)
set(bottom_WHY "the bottom layers know nothing of the exchange model, the export, the import or the entry point")

set(tables_FILES src/tables)
set(tables_BANNED src/host_interface)
set(tables_WHY "the table library knows nothing of the host")

set(exchange_FILES src/exchange)
set(exchange_BANNED src/export src/import src/plugin)
set(exchange_WHY "the exchange model sits below the export, the import and the entry point")

set(commands_FILES src/export src/import)
set(commands_BANNED src/plugin)
set(commands_WHY "the export and the import know nothing of the entry point above them")

set(peers_FILES src/export)
set(peers_BANNED src/import)
set(peers_WHY "the export and the import share only the exchange model")
list(APPEND RULES peers_back)
set(peers_back_FILES src/import)
set(peers_back_BANNED src/export)
set(peers_back_WHY "${peers_WHY}")

set(top_FILES src)
set(top_BANNED host tools tests)
set(top_WHY "the plug-in's sources include nothing of the profile host, the tool or the tests")

set(tools_FILES tools host)
set(tools_BANNED tests)
set(tools_WHY "the tool and the profile host include nothing from the tests")

# In tools/ the command line and the commands (tools/commands) sit above the
# parts they share, each in a folder of its own by job.
list(APPEND RULES tool_parts)
set(tool_parts_FILES tools/address_book tools/document tools/output tools/profile tools/terminal)
set(tool_parts_BANNED tools/commands)
set(tool_parts_WHY "the tool's parts below the commands know nothing of the commands or the command line")

# The project folder (relative to ROOT) that `include` of `file` resolves to,
# or "" when it is no file of the project.
function(resolve_include file include out)
  get_filename_component(own_dir "${file}" DIRECTORY)
  set(${out} "" PARENT_SCOPE)
  foreach(base "${own_dir}" "${ROOT}/src" "${ROOT}" "${ROOT}/tools" "${ROOT}/tests")
    get_filename_component(candidate "${base}/${include}" ABSOLUTE)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(RELATIVE_PATH relative "${ROOT}" "${candidate}")
      if(NOT relative MATCHES "^\\.\\./")
        set(${out} "${relative}" PARENT_SCOPE)
      endif()
      return()
    endif()
  endforeach()
endfunction()

set(broken "")
set(checked "")
foreach(rule IN LISTS RULES)
  foreach(folder IN LISTS ${rule}_FILES)
    if(NOT IS_DIRECTORY "${ROOT}/${folder}")
      continue()
    endif()
    file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.c"
         "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.inc")
    foreach(source IN LISTS sources)
      list(APPEND checked "${source}")
      file(RELATIVE_PATH source_name "${ROOT}" "${source}")
      file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" include "${line}")
        resolve_include("${source}" "${include}" target)
        if(target STREQUAL "")
          continue()
        endif()
        foreach(banned IN LISTS ${rule}_BANNED)
          if(target MATCHES "^${banned}/")
            string(APPEND broken "  ${source_name} includes \"${include}\" (${target}): ${${rule}_WHY}\n")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(NOT broken STREQUAL "")
  message(FATAL_ERROR "layer check: includes that run against the layers:\n${broken}")
endif()
list(REMOVE_DUPLICATES checked)
list(LENGTH checked count)
message(STATUS "layer check: every include runs with the layers (${count} files checked)")
