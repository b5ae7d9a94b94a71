# The libraries of src/ form layers: platform (os, storage, screen, print, sheet, sql),
# the data layer (table access, saves, counters, settings, run state; no screen), the
# shell (the program's frame) and the books (shared table layouts) above it, the report
# kernel, the subsystems, the
# reports and the program. A library may only link what lies below it: a cycle among
# them stops the configuration, and the include check (a test) holds every source
# file to the libraries its folder links.

# Folder of src/ -> library.
set(PIUTANG_LAYER_FOLDERS
  os=os storage=storage screen=screen print=print sheet=sheet sql=sql data=data shell=shell
  books=books reports/kernel=report_kernel ledger=ledger giro=giro exchange=exchange
  deductions=deductions documents=documents reports=reports program=program_actions)

# Our libraries a target links directly.
function(piutang_layer_deps target out)
  get_target_property(libs ${target} LINK_LIBRARIES)
  set(deps)
  foreach(lib IN LISTS libs)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    foreach(entry IN LISTS PIUTANG_LAYER_FOLDERS)
      string(REGEX REPLACE "^.*=" "" name "${entry}")
      if(lib STREQUAL name)
        list(APPEND deps ${lib})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES deps)
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

# Depth-first walk; `path` is the chain of libraries being visited.
function(piutang_layer_visit target path)
  if(target IN_LIST path)
    list(APPEND path ${target})
    string(REPLACE ";" " -> " chain "${path}")
    message(FATAL_ERROR "Library dependency cycle: ${chain}")
  endif()
  get_property(done GLOBAL PROPERTY PIUTANG_LAYER_DONE_${target} SET)
  if(done)
    return()
  endif()
  list(APPEND path ${target})
  piutang_layer_deps(${target} deps)
  set(closure ${deps})
  foreach(dep IN LISTS deps)
    piutang_layer_visit(${dep} "${path}")
    get_property(sub GLOBAL PROPERTY PIUTANG_LAYER_DONE_${dep})
    list(APPEND closure ${sub})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY PIUTANG_LAYER_DONE_${target} "${closure}")
endfunction()

# Checks the graph and writes each folder's reachable libraries for the include check.
function(piutang_check_layers file)
  set(lines)
  foreach(entry IN LISTS PIUTANG_LAYER_FOLDERS)
    string(REGEX REPLACE "=.*$" "" folder "${entry}")
    string(REGEX REPLACE "^.*=" "" name "${entry}")
    piutang_layer_visit(${name} "")
    get_property(closure GLOBAL PROPERTY PIUTANG_LAYER_DONE_${name})
    string(REPLACE ";" "," closure "${closure}")
    list(APPEND lines "${folder}=${name}:${closure}")
  endforeach()
  string(REPLACE ";" "\n" text "${lines}")
  file(WRITE ${file} "${text}\n")
endfunction()
