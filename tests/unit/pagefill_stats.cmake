# pagefill's statistics, status and log views.
zept_unit_test(pagefill_stats_test pagefill_stats_test.cpp pagefill_stats_status_test.cpp LIBS pagefill_lib)
