# cellarium_logview: the log view widget (Qt Widgets), kept apart so the log
# itself stays free of Qt.
add_library(cellarium_logview STATIC ${CMAKE_CURRENT_LIST_DIR}/LogView.cpp ${CMAKE_CURRENT_LIST_DIR}/LineBreaks.cpp)
target_include_directories(cellarium_logview PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(cellarium_logview PUBLIC cellarium_log Qt6::Widgets)
