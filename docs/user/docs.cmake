# The user documentation: Markdown pages turned into HTML in the "docs" folder
# beside the program, where Help opens them. The user guide's command
# reference is what the built program's "help" prints, so it always matches.
find_program(CELLARIUM_CMARK cmark)
if(NOT CELLARIUM_CMARK)
  message(WARNING "cmark not found (scripts/deps installs it): the user documentation is not built")
  return()
endif()

set(doc_source ${PROJECT_SOURCE_DIR}/docs/user)
set(doc_out $<TARGET_FILE_DIR:cellarium>/docs)
set(doc_work ${CMAKE_CURRENT_BINARY_DIR}/docs-work)
set(commands_md ${doc_work}/commands.md)

# A run of the program without a screen, in a room of its own below the build
# (home, XDG folders, runtime folder and temporary folder, as a test program
# gets): its settings and its socket stay out of the user's home, runtime
# folder and /tmp.
add_custom_command(OUTPUT ${commands_md}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen CELLARIUM_DOC_OUT=${commands_md}
          ${PROJECT_SOURCE_DIR}/tests/run-in-own-room.sh ${doc_work}/room
          $<TARGET_FILE:cellarium> -t ${doc_source}/commands.tcl > ${doc_work}/run.log 2>&1
  DEPENDS cellarium ${doc_source}/commands.tcl ${PROJECT_SOURCE_DIR}/tests/run-in-own-room.sh
  COMMENT "Writing the command reference of the user guide")

set(pages)
foreach(page user-guide release-notes release-highlights)
  set(insert)
  set(extra)
  if(page STREQUAL "user-guide")
    set(insert -DINSERT=${commands_md})
    set(extra ${commands_md})
  endif()
  set(html ${CMAKE_CURRENT_BINARY_DIR}/docs-work/${page}.html)
  add_custom_command(OUTPUT ${html}
    COMMAND ${CMAKE_COMMAND} -DCMARK=${CELLARIUM_CMARK} -DINPUT=${doc_source}/${page}.md ${insert}
            -DOUTPUT=${html} -P ${doc_source}/render.cmake
    DEPENDS ${doc_source}/${page}.md ${doc_source}/render.cmake ${extra}
    VERBATIM)
  list(APPEND pages ${html})
endforeach()

add_custom_target(cellarium_docs ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_out}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${pages} ${doc_out}
  DEPENDS ${pages}
  COMMENT "Installing the user documentation beside the program")
