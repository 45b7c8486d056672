# What is shipped: `cmake --install` puts every platform's programs that this build made where
# textshow-pack finds them by name (the Linux ones in bin/, the others in share/textshow/dos,
# windows and web), with the manual pages; the targets windows_archive and linux_archive make the
# publishers' archives. The test helpers (the bare programs, console-probe.exe, the debug files)
# stay out of both.
set(TEXTSHOW_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/textshow)
set(TEXTSHOW_WEB_PAGES ${CMAKE_BINARY_DIR}/web/textshow.html ${CMAKE_BINARY_DIR}/web/textshow-10k.html)
set(TEXTSHOW_SHIPPED_DOS)
if(TARGET dos_programs)
  set(TEXTSHOW_SHIPPED_DOS ${TEXTSHOW_DOS_DIR}/TEXTSHOW.EXE ${TEXTSHOW_DOS_DIR}/TSHOW10K.EXE)
  install(PROGRAMS ${TEXTSHOW_SHIPPED_DOS} DESTINATION ${TEXTSHOW_SHARE_DIR}/dos)
endif()
set(TEXTSHOW_SHIPPED_WINDOWS)
if(TARGET windows_programs)
  set(TEXTSHOW_SHIPPED_WINDOWS ${TEXTSHOW_WINDOWS_DIR}/textshow.exe ${TEXTSHOW_WINDOWS_DIR}/textshow-10k.exe)
  install(PROGRAMS ${TEXTSHOW_SHIPPED_WINDOWS} ${TEXTSHOW_WINDOWS_DIR}/textshow-pack.exe
          DESTINATION ${TEXTSHOW_SHARE_DIR}/windows)
endif()
# The web pages, where the build makes them.
install(FILES ${TEXTSHOW_WEB_PAGES} DESTINATION ${TEXTSHOW_SHARE_DIR}/web OPTIONAL)

# An archive is staged in build/ship/NAME and packed there; an entry is FILE|FOLDER (in the
# archive), and a FILE that may be missing (a web page) begins with "?".
set(TEXTSHOW_SHIP_DIR ${CMAKE_BINARY_DIR}/ship)
function(textshow_archive target name format)
  set(entries)
  set(depends)
  foreach(entry ${ARGN})
    list(APPEND entries ${entry})
    string(REGEX REPLACE "\\|.*$" "" file ${entry})
    if(NOT file MATCHES "^\\?")
      list(APPEND depends ${file})
    endif()
  endforeach()
  set(ending .zip)
  if(format STREQUAL "gnutar")
    set(ending .tar.gz)
  endif()
  set(archive ${TEXTSHOW_SHIP_DIR}/${name}${ending})
  string(REPLACE ";" "<>" entries "${entries}")
  add_custom_command(OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -DSTAGE=${TEXTSHOW_SHIP_DIR}/${name} -DARCHIVE=${archive} -DFORMAT=${format}
            "-DENTRIES=${entries}" -P ${CMAKE_SOURCE_DIR}/cmake/archive.cmake
    DEPENDS ${depends} ${CMAKE_SOURCE_DIR}/cmake/archive.cmake
    COMMENT "Making ${name}${ending}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${archive})
endfunction()

set(TEXTSHOW_ARCHIVE_DOS)
foreach(program ${TEXTSHOW_SHIPPED_DOS})
  list(APPEND TEXTSHOW_ARCHIVE_DOS "${program}|dos")
endforeach()
set(TEXTSHOW_ARCHIVE_WEB)
foreach(page ${TEXTSHOW_WEB_PAGES})
  list(APPEND TEXTSHOW_ARCHIVE_WEB "?${page}|web")
endforeach()

if(TARGET windows_programs)
  textshow_archive(windows_archive textshow-${PROJECT_VERSION}-windows zip
    "${TEXTSHOW_WINDOWS_DIR}/textshow-pack.exe|." "${TEXTSHOW_WINDOWS_DIR}/textshow.exe|."
    "${TEXTSHOW_WINDOWS_DIR}/textshow-10k.exe|." ${TEXTSHOW_ARCHIVE_DOS} ${TEXTSHOW_ARCHIVE_WEB}
    "${CMAKE_SOURCE_DIR}/README.md|.")
  add_dependencies(windows_archive windows_programs)
endif()

set(TEXTSHOW_ARCHIVE_WINDOWS)
foreach(program ${TEXTSHOW_SHIPPED_WINDOWS})
  list(APPEND TEXTSHOW_ARCHIVE_WINDOWS "${program}|windows")
endforeach()
textshow_archive(linux_archive textshow-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR} gnutar
  "${CMAKE_BINARY_DIR}/textshow-pack|." "${CMAKE_BINARY_DIR}/textshow|." "${CMAKE_BINARY_DIR}/textshow-10k|."
  ${TEXTSHOW_ARCHIVE_DOS} ${TEXTSHOW_ARCHIVE_WINDOWS} ${TEXTSHOW_ARCHIVE_WEB}
  "${CMAKE_SOURCE_DIR}/docs/textshow.1|man" "${CMAKE_SOURCE_DIR}/docs/textshow-pack.1|man"
  "${CMAKE_SOURCE_DIR}/README.md|.")
add_dependencies(linux_archive programs textshow-pack)
if(TARGET dos_programs)
  add_dependencies(linux_archive dos_programs)
endif()
if(TARGET windows_programs)
  add_dependencies(linux_archive windows_programs)
endif()
if(TARGET web_programs)
  add_dependencies(linux_archive web_programs)
  if(TARGET windows_archive)
    add_dependencies(windows_archive web_programs)
  endif()
endif()
add_custom_target(archives DEPENDS linux_archive)
if(TARGET windows_archive)
  add_dependencies(archives windows_archive)
endif()
