# pagefill: the inbox and outbox pages and the Send SMS page elements.
zept_unit_test(pagefill_messages_test pagefill_messages_test.cpp LIBS pagefill_lib)
