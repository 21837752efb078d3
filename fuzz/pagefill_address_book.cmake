# pagefill's address book pages over any listing, group list and CSV preview.
zept_fuzz_target(pagefill_address_book_fuzz pagefill_address_book_fuzz.cpp LIBS pagefill_lib)
