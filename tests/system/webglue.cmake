# The unit's web server: lighttpd with the CGI glue in front of stand-ins for
# the page renderer and the form handler, and the real renderer on a page.
zept_system_test(webglue_system_test ${CMAKE_CURRENT_LIST_DIR}/webglue_system_test.cpp
  DEPENDS webglue pagefill)
