# The address book, groups and CSV through msgcore's GUI port (msgcore with the
# stand-in transceiver of msgcore.cmake).
zept_system_test(abwiring_test abwiring_test.cpp DEPENDS msgcore msgcore_fake_mlink)
