# Run by CPack before it packs (CPACK_PRE_BUILD_SCRIPTS): after CPack's strip,
# also drop the compiler's notes from every ELF file, as Debian's own strip
# step does (.comment names the compiler; nothing at run time reads it).
find_program(ORVO_OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${files})
    if(IS_SYMLINK ${file})
        continue()
    endif()
    file(READ ${file} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND ${ORVO_OBJCOPY} --remove-section=.comment --remove-section=.note
                                ${file}
                        RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "objcopy could not tidy ${file}")
        endif()
    endif()
endforeach()
