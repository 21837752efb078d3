# pagefill run as the web server runs it: the "/sendmsg" forwarding to a
# stand-in for msgcore's GUI port.
zept_system_test(pagefill_forwarding_test pagefill_forwarding_test.cpp DEPENDS pagefill)
# Real pages of each group from a unit whose msgcore, rxvault, txvault and
# cfgd run, with hostile names and texts in the data.
zept_system_test(pagefill_pages_test pagefill_pages_test.cpp
                 DEPENDS pagefill msgcore mlink rxvault txvault cfgd modemsim zept-send)
