# The unit tests, the same on every platform: each is tests/NAME.cpp and the libraries it links.
# The including list defines tolvenar_unit_test(NAME LIBS...) for its platform; the tests that
# belong to one platform alone stay in that platform's list.
tolvenar_unit_test(identification_test tolvenar_identify)
tolvenar_unit_test(extended_test tolvenar_numeric)
tolvenar_unit_test(numeric_conversion_test tolvenar_numeric)
tolvenar_unit_test(picture_format_test tolvenar_numeric)
tolvenar_unit_test(cp437_test tolvenar_terminal)
tolvenar_unit_test(key_decoder_test tolvenar_terminal)
tolvenar_unit_test(console_keys_test tolvenar_terminal)
tolvenar_unit_test(console_screen_test tolvenar_terminal)
tolvenar_unit_test(terminal_renderer_test tolvenar_terminal)
tolvenar_unit_test(console_output_test tolvenar_console tolvenar_test_support)
tolvenar_unit_test(line_input_test tolvenar_console tolvenar_test_support)
tolvenar_unit_test(failure_test tolvenar_console tolvenar_test_support)
tolvenar_unit_test(picture_test tolvenar_console tolvenar_test_support)
tolvenar_unit_test(key_acquisition_test tolvenar_console tolvenar_test_support tolvenar_terminal)
tolvenar_unit_test(entry_loop_test tolvenar_identify tolvenar_console tolvenar_test_support)
