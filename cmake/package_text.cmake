# The texts that are installed and packaged, made from the sources at build time. cmake -P with
#   -D MODE=manual -D INPUT=tolvenar.1 -D OUTPUT=tolvenar.1.gz -D VERSION=v -D GZIP=path
#       the manual page, its version that of the build, compressed as Debian compresses it
#   -D MODE=manual-text -D INPUT=tolvenar.1 -D OUTPUT=tolvenar.txt -D VERSION=v -D GROFF=path
#       the manual page as plain text (no overstrikes, no escape sequences, no hyphenation), with
#       CR LF
#   -D MODE=text -D INPUT=file -D OUTPUT=file -D VERSION=v
#       a text with @TOLVENAR_VERSION@ filled in, with CR LF
#   -D MODE=changelog -D OUTPUT=changelog.Debian.gz -D VERSION=v -D MAINTAINER=m -D GZIP=path
#       the Debian package's changelog: one entry, for this version
# CR LF is for the texts that Windows users read.

cmake_minimum_required(VERSION 3.25)

# TEXT written to the compressed file OUTPUT: -n puts no name or time stamp inside, so that the
# same text gives the same bytes.
function(write_compressed text)
  get_filename_component(plain ${OUTPUT} NAME_WLE)
  get_filename_component(directory ${OUTPUT} DIRECTORY)
  file(WRITE ${directory}/${plain} "${text}")
  execute_process(COMMAND ${GZIP} -9n -c INPUT_FILE ${directory}/${plain} OUTPUT_FILE ${OUTPUT}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GZIP} ${directory}/${plain}: status ${status}")
  endif()
endfunction()

if(MODE STREQUAL "changelog")
  # The date of the build, or SOURCE_DATE_EPOCH's where that is set.
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  write_compressed("tolvenar (${VERSION}) unstable; urgency=medium

  * tolvenar ${VERSION}, packaged from its own build.

 -- ${MAINTAINER}  ${date}
")
  return()
endif()

file(READ ${INPUT} text)
if(MODE STREQUAL "text")
  set(TOLVENAR_VERSION ${VERSION})
  string(CONFIGURE "${text}" text @ONLY)
else()
  # The page's header names the program's version; the installed page names the build's.
  string(REGEX REPLACE "(\n?\\.TH [^\n]*\"tolvenar )[^\"\n]*\"" "\\1${VERSION}\"" stamped "${text}")
  if(stamped STREQUAL text AND NOT text MATCHES "\"tolvenar ${VERSION}\"")
    message(FATAL_ERROR "${INPUT}: no .TH line naming \"tolvenar VERSION\" to stamp")
  endif()
  set(text "${stamped}")
endif()

if(MODE STREQUAL "manual")
  write_compressed("${text}")
  return()
endif()

if(MODE STREQUAL "manual-text")
  get_filename_component(directory ${OUTPUT} DIRECTORY)
  file(WRITE ${directory}/stamped.1 "${text}")
  # One continuous page, without hyphenation: a text to read in an editor, not to print.
  execute_process(COMMAND ${GROFF} -man -Tascii -rcR=1 -rHY=0 -P-c -P-b -P-o -P-u ${directory}/stamped.1
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${GROFF} ${INPUT}: status ${status}: ${errors}")
  endif()
  string(REGEX REPLACE "^\n+" "" text "${text}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
