# pagefill's address book, group and user pages and the CSV tags.
zept_unit_test(pagefill_address_book_test pagefill_address_book_test.cpp LIBS pagefill_lib)
