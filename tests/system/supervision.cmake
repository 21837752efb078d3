# The platform's supervision of the daemons: the demo's restarts and the
# systemd units.
zept_system_test(supervision_test ${CMAKE_CURRENT_LIST_DIR}/supervision_test.cpp
  DEPENDS msgcore mlink rxvault txvault modemsim)
