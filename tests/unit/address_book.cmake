zept_unit_test(address_book_test
  address_book_tree_test.cpp
  address_book_store_test.cpp
  address_book_groups_test.cpp
  address_book_commands_test.cpp
  address_book_csv_test.cpp
  address_book_test_root.cpp
  LIBS msgcore_address_book)
