// The small star map the Market page tests render against: The Forge with Jita
// and Perimeter one gate apart, Amarr in Domain, and Tritanium on the market.
// Written into the test home's universe database.
#pragma once

namespace vantrel::test {

// Also gives the file a new modification time, so tables an earlier test
// loaded are read again.
void write_market_universe();

}  // namespace vantrel::test
