/*
 * Sales are matched in one forward pass: purchases join the back of their buyer's queue for that
 * type, and each sale draws units from the fronts. Because a sale sees just the purchases already
 * passed, the trades must come in date order. The window totals run this matching over the whole
 * history and filter by day afterwards.
 */
#include "domain/finance/trade_matching.hpp"

#include "domain/finance/list_rules.hpp"

#include <algorithm>
#include <deque>

namespace vantrel::domain {
namespace {

struct Batch {
    int64_t quantity = 0;
    double unit_price = 0;
    // Views the caller's trade instead of copying it, so a batch must not outlive the span being
    // matched.
    std::string_view date;
};
using Queue = std::deque<Batch>;

// The queues of one type in the order their pilots first bought it, so that a
// tie between equally old front batches always goes to the same pilot.
struct TypeQueues {
    std::vector<Queue> queues;
    // Holds positions in `queues`, not pointers, so they stay right when the vector grows.
    std::unordered_map<int64_t, size_t> by_pilot;
};

// The seller's own stock wins even when another pilot's is older. Null means the type has no units
// left.
Queue* choose_queue(TypeQueues& type, int64_t seller) {
    if (auto own = type.by_pilot.find(seller); own != type.by_pilot.end() && !type.queues[own->second].empty())
        return &type.queues[own->second];
    Queue* oldest = nullptr;
    // The fixed date format sorts as text, and the strict comparison keeps the earlier queue on a
    // tie.
    for (auto& q : type.queues)
        if (!q.empty() && (!oldest || q.front().date < oldest->front().date)) oldest = &q;
    return oldest;
}

}  // namespace

std::vector<MatchedSale> fifo_match_sales(std::span<const Trade> trades) {
    std::unordered_map<int64_t, TypeQueues> types;
    std::vector<MatchedSale> out;
    for (const Trade& t : trades) {
        if (t.is_buy) {
            // ESI's quantity is stored unchecked; a batch of 0 or fewer units would
            // only raise the remaining units of the sale that met it.
            if (t.quantity <= 0) continue;
            TypeQueues& type = types[t.type_id];
            auto [at, added] = type.by_pilot.try_emplace(t.character_id, type.queues.size());
            if (added) type.queues.emplace_back();
            type.queues[at->second].push_back({t.quantity, t.unit_price, t.date});
            continue;
        }
        int64_t remaining = t.quantity;
        double cost = 0;
        if (remaining > 0) {
            if (auto it = types.find(t.type_id); it != types.end()) {
                while (remaining > 0) {
                    Queue* queue = choose_queue(it->second, t.character_id);
                    if (!queue) break;
                    Batch& batch = queue->front();
                    const int64_t take = std::min(remaining, batch.quantity);
                    // Price and `used_up` are taken first, since popping the front destroys the
                    // batch that `batch` refers to.
                    const double price = batch.unit_price;
                    const bool used_up = remaining >= batch.quantity;
                    batch.quantity -= take;
                    if (used_up) queue->pop_front();
                    remaining -= take;
                    cost += static_cast<double>(take) * price;
                }
            }
        }
        // With 10 units bought at 5 and 15 sold at 8, cost is 50, gain is 120 − 50 = 70 and 5
        // units stay unmatched.
        out.push_back({t.date, t.character_id, t.type_id, t.quantity, t.unit_price,
                       static_cast<double>(t.quantity) * t.unit_price - cost, cost, remaining});
    }
    return out;
}

bool day_in_window(std::string_view date, std::string_view since) {
    const std::string_view day = date.substr(0, 10);
    const size_t n = std::min(day.size(), since.size());
    const int c = day.substr(0, n).compare(since.substr(0, n));
    if (c != 0) return c > 0;
    // The shared part is equal here, so a shorter `since` such as "2024-05" takes in "2024-05-10",
    // while a date cut shorter than `since` is left out.
    return since.size() <= day.size();
}

std::unordered_map<int64_t, TradeTypeSummary> match_trade_batches(std::span<const Trade> trades,
                                                                  std::string_view since) {
    std::unordered_map<int64_t, TradeTotals> totals;
    for (const Trade& t : trades) {
        if (!day_in_window(t.date, since)) continue;
        TradeTotals& e = totals[t.type_id];
        if (t.is_buy) {
            e.bought_value += static_cast<double>(t.quantity) * t.unit_price;
            e.bought_units += t.quantity;
        }
    }
    for (const MatchedSale& s : fifo_match_sales(trades)) {
        if (!day_in_window(s.date, since)) continue;
        TradeTotals& e = totals[s.type_id];
        e.sold_units += s.quantity;
        // Unmatched units count neither as gain nor as loss.
        e.profit += s.gain - s.unit_price * static_cast<double>(s.unmatched);
        e.sales += 1;
    }
    return average_by_key(totals);
}

}  // namespace vantrel::domain
