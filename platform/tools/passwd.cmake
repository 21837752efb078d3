# zept-passwd: the stored form of a password (mkroot writes the factory
# administrator password with it).
add_executable(zept-passwd ${CMAKE_CURRENT_LIST_DIR}/zept_passwd.cpp)
target_link_libraries(zept-passwd PRIVATE zept_common)
