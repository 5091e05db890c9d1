# Fails when the program given as PROGRAM needs QtWidgets: zentrova-cli and the helpers run where
# there is no desktop, and the window toolkit must not creep into them through a library.
# cmake -DPROGRAM=<file> -P check-no-widgets.cmake
execute_process(COMMAND readelf --dynamic ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf could not read ${PROGRAM}")
endif()
if(dynamic MATCHES "libQt6Widgets")
    message(FATAL_ERROR "${PROGRAM} links QtWidgets; it must not")
endif()
