# The shipped plug-in list: a plain source in Config/, stored scrambled by
# orvo-defs in the program folder's Config/ like the definition files.
set(ORVO_PLUGIN_LIST_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Config/plugins.xml)
set(ORVO_PLUGIN_LIST ${ORVO_PROGRAM_DIR}/Config/plugins.xml)
add_custom_command(OUTPUT ${ORVO_PLUGIN_LIST}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVO_PROGRAM_DIR}/Config
    COMMAND orvo-defs scramble ${ORVO_PLUGIN_LIST_SOURCE} ${ORVO_PLUGIN_LIST}
    DEPENDS orvo-defs ${ORVO_PLUGIN_LIST_SOURCE}
    COMMENT "Scrambling Config/plugins.xml"
    VERBATIM)
add_custom_target(orvo_plugin_list ALL DEPENDS ${ORVO_PLUGIN_LIST})
