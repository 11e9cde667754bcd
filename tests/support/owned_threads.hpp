// Ends the threads tests start through spawn_detached before their locals go:
// a test whose background work may still run calls join_owned_threads_now()
// at its end. The source is linked into every test program (not the support
// library) because it also holds the test environments: one keeps the pages tests
// draw from starting the real players-count refresh, one joins what is left once
// all tests of a program have run.
#pragma once

namespace vantrel::test {

// Requests the shutdown, joins every owned thread (waiting at most the
// program's own shutdown wait) and clears the shutdown again for the next test.
void join_owned_threads_now();

}  // namespace vantrel::test
