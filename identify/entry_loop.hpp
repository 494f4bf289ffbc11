#pragma once

namespace tolvenar {

// The loop of entries: the prompt, the entry, its screen or its refusal, until an empty entry.

struct ConsoleState;

/// Runs passes until an empty entry, then ends the program with exit status 0.
[[noreturn]] void run_entry_loop(ConsoleState& console);

}  // namespace tolvenar
