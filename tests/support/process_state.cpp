/*
 * Puts process-wide stores back one kind at a time through the app's own reset functions, with the
 * shell's reset building on the scans' one.
 */
#include "tests/support/process_state.hpp"

#include "app/industry/industry_state.hpp"
#include "app/market/market_state.hpp"
#include "app/market/order_book_store.hpp"
#include "app/pagekit/home_summaries.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/server/server_state.hpp"

#include <cstddef>

namespace vantrel::test {

void clear_finished_scans() {
    app::reset_market_state_for_tests();
    app::reset_industry_state_for_tests();
    app::reset_pi_views_for_tests();
}

void clear_shell_lines() {
    app::reset_server_state_for_tests();
    clear_finished_scans();
    // Walks the enum by number up to Count and hands each scan age an empty reader.
    for (size_t scan = 0; scan < static_cast<size_t>(app::ScanAge::Count); ++scan)
        app::set_scan_finished_reader(static_cast<app::ScanAge>(scan), {});
}

void clear_order_books() {
    auto& store = app::order_book_store();
    // A null book under a key stands for no book held.
    for (const int64_t key : store.keys()) store.book_put(key, nullptr);
}

}  // namespace vantrel::test
