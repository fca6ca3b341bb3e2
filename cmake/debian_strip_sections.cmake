# Run by cpack after the staging install has stripped the programs: the sections Debian's own
# packaging strips as well, the compilers' names and versions (.comment) and the old .note, go
# too, so the packaged programs carry nothing they do not run with.
file(GLOB VORNA_PROGRAMS
  ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/games/*
  ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*)
foreach(program ${VORNA_PROGRAMS})
  execute_process(
    COMMAND ${CPACK_VORNA_STRIP} --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
