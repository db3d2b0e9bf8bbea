# cellarium_foundation_gui: the foundation helpers that need Qt's GUI:
# clipboard, bringing the window to the front, version numbers, the profile,
# the dialog bases with their answerable modal run, the path field, list helpers.
set(CELLARIUM_VERSION_BUILD ${PROJECT_VERSION_PATCH})
if(NOT CELLARIUM_VERSION_BUILD)
  set(CELLARIUM_VERSION_BUILD 0)
endif()
set(CELLARIUM_VERSION_REVISION ${PROJECT_VERSION_TWEAK})
if(NOT CELLARIUM_VERSION_REVISION)
  set(CELLARIUM_VERSION_REVISION 0)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/ProgramVersion.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/foundation/ProgramVersion.h @ONLY)

add_library(cellarium_foundation_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BrowseEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FocusOrder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ListHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModalDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileVersion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Foreground.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TriStateTreeControl.cpp
)
target_include_directories(cellarium_foundation_gui PUBLIC ${PROJECT_SOURCE_DIR}
                           PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(cellarium_foundation_gui PUBLIC cellarium_foundation Qt6::Core Qt6::Gui Qt6::Widgets)
