# Many web clients at once on msgcore's GUI port.
zept_system_test(gui_concurrency_test gui_concurrency_test.cpp DEPENDS msgcore msgcore_fake_mlink)
