// Ends the threads tests start through spawn_detached: every test's threads are
// joined once it ends, before the next begins, and a test whose background work
// reaches its locals calls join_owned_threads_now() itself before they go. The
// source is linked into every test program (not the support library) because it
// also holds the test environments: one keeps the pages tests draw from starting
// the real players-count refresh, one joins each test's threads, one joins what
// is left once all tests of a program have run.
#pragma once

namespace vantrel::test {

// Requests the shutdown, joins every owned thread and clears the shutdown again
// for the next test. A thread that does not end within minutes fails the test.
void join_owned_threads_now();

}  // namespace vantrel::test
