# Writes the DOS release archive (run by packaging/dos/CMakeLists.txt with
# cmake -P): the program, the manual page rendered for DOS and FILE_ID.DIZ,
# staged in STAGE, dated at the release date, zipped into ARCHIVE without
# extra fields (-X: no builder's times, user or group), so that every
# builder makes the same bytes.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${ARGN}: ${failed} ${errors}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${STAGE})
get_filename_component(archive_directory ${ARCHIVE} DIRECTORY)
file(MAKE_DIRECTORY ${archive_directory})

# The manual page as the DOS program's manual: 79 columns, continuous, no
# hyphenation, plain characters without overstriking.
execute_process(
  COMMAND ${GROFF} -t -ww -man -Tascii -P-bcou -rLL=79n -rcR=1 -rHY=0 -rDOS=1 ${MANUAL_PAGE}
  OUTPUT_FILE ${STAGE}/manual.txt RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff: ${failed} ${errors}")
endif()
run(${DOS_TEXT} 79 0 ${STAGE}/manual.txt ${STAGE}/ZANTOBEL.DOC)
run(${FILL} ${DIZ_TEMPLATE} ${STAGE}/diz.txt)
run(${DOS_TEXT} 45 10 ${STAGE}/diz.txt ${STAGE}/FILE_ID.DIZ)
file(COPY_FILE ${PROGRAM} ${STAGE}/ZANTOBEL.COM)

# Dated at noon of the release day (version.h's "22-Dec-2026"), in UTC, so
# the same sources give the same archive.
file(STRINGS ${VERSION_SOURCE} date_line REGEX "kReleaseDate\\[\\] = ")
string(REGEX MATCH "\"([0-9][0-9])-([A-Z][a-z][a-z])-([0-9][0-9][0-9][0-9])\"" date_quoted "${date_line}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
if(month LESS 10)
  set(month 0${month})
endif()
set(ENV{TZ} UTC)
set(files ZANTOBEL.COM ZANTOBEL.DOC FILE_ID.DIZ)
foreach(file IN LISTS files)
  run(touch -d "${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1} 12:00:00" ${STAGE}/${file})
  # The archive keeps each file's mode: the same one whatever the builder's umask.
  file(CHMOD ${STAGE}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
file(REMOVE ${ARCHIVE})
execute_process(COMMAND ${ZIP} -X -q -9 ${ARCHIVE} ${files} WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "zip: ${failed}")
endif()
