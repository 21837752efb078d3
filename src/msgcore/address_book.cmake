# The address book, groups and CSV import/export of msgcore, as a library
# that the program, its tests, benchmarks and fuzz targets link.
add_library(msgcore_address_book STATIC
  ${CMAKE_CURRENT_LIST_DIR}/radix_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/address_book.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/address_book_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/address_book_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/csv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trigger_lists.cpp)
target_include_directories(msgcore_address_book PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(msgcore_address_book PUBLIC zept_common)
