# Links planted where msgcore makes its files, with the stand-in transceiver.
zept_system_test(msgcore_links_test msgcore_links_test.cpp DEPENDS msgcore msgcore_fake_mlink)
