# pagefill: the trigger, preconfigured message and authorised sender pages.
zept_unit_test(pagefill_triggers_test pagefill_triggers_test.cpp LIBS pagefill_lib)
