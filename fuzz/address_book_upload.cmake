# The address book's CSV upload: multipart bodies and the preview row of the
# file they carry.
zept_fuzz_target(address_book_upload_fuzz address_book_upload_fuzz.cpp LIBS zept_upload)
