# The address book, groups and CSV import/export of msgcore (address_book/),
# a library of its own that its tests, benchmarks and fuzz targets link. It
# takes the GUI field helpers and msgcore's file helpers from gui/ and frame/.
file(GLOB msgcore_address_book_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/address_book/*.cpp)
add_library(msgcore_address_book STATIC ${msgcore_address_book_sources})
target_include_directories(msgcore_address_book PUBLIC ${CMAKE_CURRENT_LIST_DIR}/address_book)
target_link_libraries(msgcore_address_book PUBLIC zept_common msgcore_gui msgcore_frame)
