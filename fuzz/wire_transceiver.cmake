# The transceiver's datagrams: its command port's reader, msgcore's reader of
# its reports, and the writers of both read back.
zept_fuzz_target(transceiver_datagram_fuzz transceiver_datagram_fuzz.cpp)
