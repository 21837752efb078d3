# rxvault and txvault with links planted at every fixed name they create in
# the directories everyone may write.
zept_system_test(stores_planted_links_test ${CMAKE_CURRENT_LIST_DIR}/stores_planted_links_test.cpp
  DEPENDS rxvault txvault)
