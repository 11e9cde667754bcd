// Process-wide state the program keeps between requests, which the tests of one
// test program share as they run one after another in whatever order: each
// helper puts one kind back as the program starts with it, for the tests that
// read that kind. The fixtures call them before the test (and after it where
// what it left would reach the next one).
#pragma once

namespace vantrel::test {

// The flip, industry and planet scans have published nothing (what the shell's
// scan ages, the industry home and the pages over a scan read).
void clear_finished_scans();

// The shell's lines: no status note, no unencrypted-files warning and no
// hotkey conflicts (the server state's stores), and no scan that has finished
// (clear_finished_scans, and no scan-age reader in place: a router built
// afterwards puts the features' own back).
void clear_shell_lines();

// No region or structure order book held in the process's book store.
void clear_order_books();

}  // namespace vantrel::test
