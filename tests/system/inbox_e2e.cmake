# Received messages from the simulated modem into the inbox, through the
# transceiver and msgcore, fetched by the polling client.
zept_system_test(inbox_e2e_test inbox_e2e_test.cpp DEPENDS msgcore mlink modemsim rxvault recvapi-client)
