#include "app/market/flip_scan.hpp"

namespace vantrel::app {

std::expected<MarketScan, std::string> run_flip_scan() { return std::unexpected(std::string("WIP")); }

}  // namespace vantrel::app
