# Installs the build into a private prefix and checks that every file the program needs is there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(icons share/icons/hicolor/scalable/apps/strandel.svg)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND icons share/icons/hicolor/${size}x${size}/apps/strandel.png)
endforeach()
set(metainfo share/metainfo/example.tarvolen.Strandel.metainfo.xml)
foreach(path lib/strandel/strandel lib/strandel/HAND-M.CUR lib/strandel/drag.ico lib/strandel/Samples
             bin/strandel share/applications/strandel.desktop ${metainfo} ${icons}
             bin/strandel-cli share/man/man1/strandel-cli.1)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "missing from the install tree: ${path}")
  endif()
endforeach()

# The desktop entry opens files with the program and names the types it reads.
file(READ ${PREFIX}/share/applications/strandel.desktop entry)
foreach(line "Exec=strandel %F" "MimeType=text/plain;" "Keywords=")
  string(FIND "${entry}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

# The AppStream metadata must pass the validator software centres use.
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${PREFIX}/${metainfo}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate failed:\n${output}")
  endif()
else()
  message(WARNING "appstreamcli not found: the metainfo file was not validated")
endif()

# The program answers --help and --version without a display.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
  ${PREFIX}/bin/strandel --version RESULT_VARIABLE result OUTPUT_VARIABLE version)
if(NOT result EQUAL 0 OR NOT version MATCHES "^strandel [0-9]+\\.[0-9]+")
  message(FATAL_ERROR "strandel --version gave ${result}: ${version}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
  ${PREFIX}/bin/strandel --help RESULT_VARIABLE result OUTPUT_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "Usage: strandel")
  message(FATAL_ERROR "strandel --help gave ${result}: ${help}")
endif()
file(GLOB samples ${PREFIX}/lib/strandel/Samples/*)
if(NOT samples)
  message(FATAL_ERROR "the install tree has no sample files")
endif()
# The command line runs from where it was installed, and its manual page is the one made from its help.
execute_process(COMMAND ${PREFIX}/bin/strandel-cli --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version MATCHES "^strandel-cli [0-9]")
  message(FATAL_ERROR "the installed strandel-cli does not run: ${result} ${version}")
endif()
file(READ ${PREFIX}/share/man/man1/strandel-cli.1 page)
if(NOT page MATCHES "\\.TH \"STRANDEL-CLI\" \"1\"" OR NOT page MATCHES "remove\\\\-duplicates")
  message(FATAL_ERROR "the installed manual page of strandel-cli is not the one made from its help")
endif()
