#include "app/market/market_panels.hpp"

#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

TEST(MarketPanels, AlertTellsStillReadingFromFailed) {
    const std::string reading = "The Forge: reading the order book now, this page fills in by itself";
    EXPECT_EQ(market_list_alert({}), "");
    EXPECT_EQ(market_list_alert({reading, "Domain: reading the order book now, this page fills in by itself"}),
              "<p class=\"alert\">Reading the order books now. This page fills in by itself.</p>");
    EXPECT_EQ(market_list_alert({reading, "Domain: ESI said <no>"}),
              "<p class=\"alert bad\">Some orders couldn't be read: The Forge: reading the order book now, this page "
              "fills in by itself · Domain: ESI said &lt;no&gt;</p>");
    EXPECT_EQ(market_list_alert({"Couldn't reach ESI."}),
              "<p class=\"alert bad\">Some orders couldn't be read: Couldn&#39;t reach ESI.</p>");
}

TEST(MarketPanels, ShowingAndLoadedNotes) {
    struct Case {
        size_t shown, total;
        double seconds;
        std::string want;
    };
    const Case cases[] = {
        {10, 10, 2.9, ""},
        {10, 10, 3.1, " Loaded in 3 s; reused for 5 minutes."},
        {600, 601, 0.2, " Showing the first 600 of 601: pick a group on the left or search."},
        {600, 900, 12.6,
         " Showing the first 600 of 900: pick a group on the left or search. Loaded in 13 s; reused for 5 minutes."},
    };
    for (const auto& c : cases) EXPECT_EQ(market_list_notes(c.shown, c.total, c.seconds), c.want);
}

TEST(MarketPanels, BooksAgeInWholeMinutes) {
    EXPECT_EQ(books_age_note(std::nullopt), "");
    EXPECT_EQ(books_age_note(59), " · books under a minute old");
    EXPECT_EQ(books_age_note(60), " · books 1 min old");
    EXPECT_EQ(books_age_note(150), " · books 2 min old");
}

}  // namespace
}  // namespace vantrel::app
