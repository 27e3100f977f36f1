# Runs the map tool on a layout and fails unless its output is the committed map.dat.
execute_process(COMMAND ${MAPGEN} ${LAYOUT} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qv_mapgen failed on ${LAYOUT}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what ${LAYOUT} makes; run qv_mapgen ${LAYOUT} ${COMMITTED}")
endif()
