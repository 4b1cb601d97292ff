# No symbol may be defined both in the program's shared library and in its
# window module: a file linked into both has two copies of its globals, and
# the module's initialisers would run again over the library's (a logged-in
# user reset to empty). Run by ctest with -DNM= -DBASIS= -DMODUL=.
cmake_minimum_required(VERSION 3.25)

function(definiert datei ergebnis)
  execute_process(COMMAND ${NM} -D --defined-only ${datei} OUTPUT_VARIABLE aus RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${datei}: ${rc}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ [TDBR] [^\n]+" zeilen "${aus}")
  set(namen "")
  foreach(z IN LISTS zeilen)
    string(REGEX REPLACE "^[0-9a-f]+ [TDBR] " "" name "${z}")
    list(APPEND namen "${name}")
  endforeach()
  # What the linker itself defines in every object.
  list(REMOVE_ITEM namen _edata _end __bss_start _init _fini)
  set(${ergebnis} ${namen} PARENT_SCOPE)
endfunction()

definiert(${BASIS} basis)
definiert(${MODUL} modul)
list(LENGTH basis anzahl)
if(anzahl LESS 100)
  message(FATAL_ERROR "${BASIS} exports only ${anzahl} symbols")
endif()
set(beide "")
foreach(name IN LISTS modul)
  if(name IN_LIST basis)
    list(APPEND beide ${name})
  endif()
endforeach()
if(beide)
  list(JOIN beide "\n  " liste)
  message(FATAL_ERROR "defined in both ${BASIS} and ${MODUL}:\n  ${liste}")
endif()
