# pagefill: template expansion with the tag table (daemons answered by stubs)
# and the readers of response and page files.
zept_fuzz_target(pagefill_template_fuzz pagefill_template_fuzz.cpp LIBS pagefill_lib)
zept_fuzz_target(pagefill_response_fuzz pagefill_response_fuzz.cpp LIBS pagefill_lib)
