# The address book's CSV upload: multipart forms and the preview row.
zept_unit_test(address_book_upload_test address_book_upload_test.cpp LIBS zept_upload)
