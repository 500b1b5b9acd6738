# Run by cpack on the staged files before it builds the package: strips the
# programs the way Debian's dh_strip does. Their self-check covers only what
# is loaded, so it holds after this.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program ${programs})
  execute_process(
    COMMAND "${CPACK_ZANTOBEL_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded "${program}"
    RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
