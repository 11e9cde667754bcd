/*
 * Drives the fit finder from query parameters to the HTML it returns, for the popular, saved and
 * ships sources, and then through the task that wraps the result in JSON. The fixtures hold the
 * shared state: a pilot list that must be saved after it is changed, a fake ESI server, cached
 * losses and a clock. A test sets these up first and then calls find, or find_error where a
 * failure is expected. Most expected pages are compared as exact strings, often built with the
 * card renderers, so a change in markup, order or escaping shows up here.
 */
#include "app/fittings/fit_finder.hpp"

#include "app/gankwatch/killboard_links.hpp"
#include "app/server/request_layers.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/app/fittings/finder_fixture.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::app::finder {
namespace {

namespace json = boost::json;
using test::FakeReply;

// Has to match the image address that render_fit_card writes, size included, as the tests look for
// it inside finished cards.
std::string icon(int64_t type_id) { return fmt::format("{}/types/{}/icon?size=64", kImageServerOrigin, type_id); }

// The numbers of the "Fit #N" cards, in order.
std::vector<int> fit_numbers(const std::string& html) {
    // A number is the fit's rank in its group, not its place on the page, so gaps in the result
    // mean something.
    std::vector<int> out;
    // The regex needs a name of its own, since the iterator keeps a pointer to it for as long as
    // the loop runs.
    const std::regex number(R"(<span class="n">Fit #(\d+))");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// Counts matches that don't overlap: "aa" is found once in "aaa". The part must not be empty,
// because the search moves on by its length and would stand still.
size_t count_of(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(FinderRequestTest, TheHullIsASigned64BitNumberAndTheQueryIsTrimmedAndLowerCased) {
    struct Case {
        std::string hull;
        int64_t want;
    };
    // One leading sign is accepted, a second is not, and the whole text must be a number, so "58
    // 7" fails instead of giving 58. A value past the signed range becomes 0; it is neither
    // clamped to the maximum nor wrapped.
    for (const Case& c : std::vector<Case>{{"587", 587},
                                           {"+587", 587},
                                           {"-5", -5},
                                           {"9223372036854775807", std::numeric_limits<int64_t>::max()},
                                           {"9223372036854775808", 0},
                                           {"18446744073709551616", 0},
                                           {"abc", 0},
                                           {"58 7", 0},
                                           {"++5", 0},
                                           {"", 0}})
        EXPECT_EQ(read_finder_request({{"hull", c.hull}}).hull, c.want) << c.hull;
    // A missing hull reads the same as a bad one, so 0 stands for "no hull given".
    EXPECT_EQ(read_finder_request({}).hull, 0);

    // U+3000 and U+00A0 are white space; "Ё" lowers to "ё", two bytes, one character.
    const FinderRequest r = read_finder_request(
        {{"src", "popular"}, {"q", "\u3000 RiFtЁ\u00a0\n"}, {"pilot", "90000001"}, {"kind", "Moon"}, {"class", "all"}});
    // The query is 6 bytes long but counts as 5 characters, since the two-byte letter counts once.
    // The other fields keep their case, as "Moon" shows.
    EXPECT_EQ(r, (FinderRequest{"popular", "riftё", 5, 0, "90000001", "Moon", "all"}));
    // Trimming comes before counting, so a query of nothing but white space has length 0 and acts
    // like no query.
    EXPECT_EQ(read_finder_request({{"q", " \t "}}).query_chars, 0u);
}

class FitFinderTest : public FinderFixture {
protected:
    void SetUp() override {
        FinderFixture::SetUp();
        // The pilot is added before save_pilots, which has to follow any change to the pilot list.
        add_skilled_pilot(kAna, "Ana Pilot");
        save_pilots();
    }
};

TEST_F(FitFinderTest, HullsAreSuggestedByNamePrefixHitsFirst) {
    std::vector<std::pair<std::string_view, int64_t>> got;
    for (const HullHit& h : find_hulls_by_name(*finder, "rif")) got.emplace_back(h.name, h.type_id);
    // The blueprint is no ship; equal names go by id.
    EXPECT_EQ(got, (std::vector<std::pair<std::string_view, int64_t>>{
                       {"Rifter", kRifter}, {"Griffin", kGriffin}, {"Griffin", kGriffinToo}, {"Griffin Navy Issue", kGriffinNavy}}));
    // "rif" opens "Rifter" but sits at the second letter of "Griffin". That flag puts Rifter ahead
    // of names that come earlier in the alphabet.
    EXPECT_FALSE(find_hulls_by_name(*finder, "rif")[0].not_prefix);
    EXPECT_TRUE(find_hulls_by_name(*finder, "rif")[1].not_prefix);

    // The popular source with a query of two characters shows only suggestions.
    const FinderReply ve = find({{"src", "popular"}, {"q", "VE"}, {"hull", "587"}, {"pilot", "90000001"}});
    EXPECT_FALSE(ve.loading);
    ASSERT_TRUE(ve.html.starts_with("<h3>Popular fits for</h3>")) << ve.html;
    // These buttons carry data-popular, which asks for the fits of that hull. The data-empty
    // buttons further down start a blank fit instead.
    EXPECT_EQ(count_of(ve.html, "data-popular="), find_hulls_by_name(*finder, "ve").size());
    EXPECT_NE(ve.html.find(fmt::format(R"(<button data-popular="{}"><img src="{}" width="26" height="26" alt="" )"
                                       R"(loading="lazy"><span class="n">Venture</span></button>)",
                                       kVenture, icon(kVenture))),
              std::string::npos)
        << ve.html;
    // The hull 587 was sent as well, but a query long enough for suggestions takes its place, so
    // no losses are shown.
    EXPECT_EQ(ve.html.find("recent losses"), std::string::npos);

    // One character: no suggestions, and the popular source asks for a hull.
    EXPECT_EQ(find({{"src", "popular"}, {"q", "r"}}).html,
              "<p class=\"muted\">Type a hull above to see the fits people fly it with.</p>");
    // Other sources offer empty hulls.
    const FinderReply saved = find({{"src", "saved"}, {"q", "rif"}});
    EXPECT_NE(saved.html.find(fmt::format("<h3>Start with an empty hull</h3><div class=\"fe-fit\"><button "
                                          "data-empty=\"{}\">",
                                          kRifter)),
              std::string::npos)
        << saved.html;
    // The mining source is an exception: it gets no empty hulls even when the query matches some.
    EXPECT_EQ(find({{"src", "mining"}, {"q", "rif"}}).html.find("Start with"), std::string::npos);
}

TEST_F(FitFinderTest, HullCardsStopAtTheirLimit) {
    std::vector<HullHit> hits;
    // Fourteen hits are two more than the limit of 12 passed below. The ids run from 1, so 13
    // would be the first card too many.
    for (int64_t id = 1; id <= 14; ++id) hits.push_back({"A & B", false, id});
    const std::string cards = render_hull_cards(hits, 12, false);
    EXPECT_EQ(count_of(cards, "<div class=\"fe-fit\">"), 12u);
    EXPECT_EQ(count_of(cards, "<span class=\"n\">A &amp; B</span>"), 12u);
    EXPECT_EQ(cards.find("data-empty=\"13\""), std::string::npos);
    // No hits give an empty string without any heading; the heading is not part of what this
    // function returns.
    EXPECT_EQ(render_hull_cards({}, 12, true), "");
}

TEST_F(FitFinderTest, ThePopularSourceAsksForAShipItKnows) {
    // Five ways to have no usable ship: no hull, a text, a number out of range, a type that is no
    // ship, and a hull without a name. All of them end in the same hint.
    for (const std::string& hull : {std::string(), std::string("abc"), std::string("18446744073709551616"),
                                    fmt::format("{}", kRifterBlueprint), fmt::format("{}", kUnnamedHull)}) {
        QueryMap query{{"src", "popular"}, {"pilot", "90000001"}};
        if (!hull.empty()) query["hull"] = hull;
        const FinderReply got = find(query);
        EXPECT_EQ(got, (FinderReply{"<p class=\"muted\">Type a hull above to see the fits people fly it with.</p>",
                                    false}))
            << hull;
    }
    // The hull is settled before anything is asked of ESI, so a request that can't be answered
    // doesn't cost a read of the pilot's skills.
    EXPECT_EQ(esi.requests().size(), 0u);
}

// Nine PvE fits, fit k with 10 - k losses: k guns for k up to 8 (more than
// four are over the CPU), then plates; the third lost in a hull the data
// can't name. PvP: two losses with an afterburner, one with plates.
std::vector<TestLoss> rifter_losses() {
    std::vector<TestLoss> losses;
    int64_t id = 1000;
    // The groups have 9, 8 and so on down to 1 losses, 45 in all, so ranking by count gives fit k
    // the number k. Ids count up from 1000, which makes 1000 to 1008 the losses of fit 1.
    for (int k = 1; k <= 9; ++k)
        for (int n = 0; n < 10 - k; ++n) {
            // Within a group the value is the same for each loss, so the median of fit k is simply
            // k times 2 million.
            TestLoss loss{.id = id++, .hull = k == 3 ? kUnnamedHull : kRifter, .npc = true, .value = 2e6 * k};
            if (k <= 8)
                for (int g = 0; g < k; ++g) loss.items.emplace_back(kHigh0 + g, kGun, 1);
            else
                loss.items.emplace_back(kLow0, kPlating, 1);
            // The loss is moved into the list, so its items must be complete by this point.
            losses.push_back(std::move(loss));
        }
    losses.push_back({.id = 3001, .value = 10e6, .items = {{kMid0, kBurner, 1}}});
    losses.push_back({.id = 3002, .value = 30e6, .items = {{kMid0, kBurner, 1}}});
    // The guns in the cargo hold are not fitted, but they still belong in the card's list of
    // modules.
    losses.push_back({.id = 3003, .value = 1'250'000, .items = {{kLow0, kPlating, 1}, {kCargo, kGun, 2}}});
    return losses;
}

TEST_F(FitFinderTest, PopularFitsOfAHullComeInTwoGroupsOfNumberedCards) {
    cache_losses(kRifter, rifter_losses());
    const FinderReply got = find({{"src", "popular"}, {"hull", "+587"}, {"pilot", "90000001"}});
    EXPECT_FALSE(got.loading);
    // The 48 losses are the 45 to NPCs plus the 3 to players, and the headings below split them
    // the same way.
    ASSERT_TRUE(got.html.starts_with("<p class=\"small\"><b>Rifter</b>: from 48 recent losses on zKillboard. "
                                     "Popular, not proven: people died in these.</p>"
                                     "<h3>PvE: killed by NPCs<span>45 read</span></h3>"))
        << got.html;
    EXPECT_EQ(got.html.find("Still reading"), std::string::npos);
    const size_t pvp = got.html.find("<h3>PvP: killed by players<span>3 read</span></h3>");
    ASSERT_NE(pvp, std::string::npos);
    // The third fit has no fit text: its number is skipped; only six per group.
    EXPECT_EQ(fit_numbers(got.html.substr(0, pvp)), (std::vector<int>{1, 2, 4, 5, 6}));
    // Numbering starts again at 1 for the PvP group.
    EXPECT_EQ(fit_numbers(got.html.substr(pvp)), (std::vector<int>{1, 2}));

    const std::vector<std::string> cards = cards_of(got.html);
    // Five cards are left of the six PvE fits and two come from PvP, so indexes 0 to 4 are PvE and
    // 5 and 6 are PvP.
    ASSERT_EQ(cards.size(), 7u);
    // The newest loss of a group stands for it.
    EXPECT_NE(cards[0].find("<button data-load=\"loss:587:1008\"><img src=\"" + icon(kRifter) + "\""),
              std::string::npos)
        << cards[0];
    EXPECT_NE(cards[0].find("<small>9 losses · 2.00M</small><small>PvE · "), std::string::npos) << cards[0];
    EXPECT_EQ(cards[0].find("over the ship"), std::string::npos);
    // Index 3 is fit 5, because fit 3 has no card: indexes 0 to 3 hold fits 1, 2, 4 and 5.
    EXPECT_NE(cards[3].find("<small><span class=\"bad\">over the ship's limits</span></small>"), std::string::npos)
        << cards[3];   // five guns
    // The warning about the limits takes the place of the one about skills; a card doesn't show
    // both.
    EXPECT_EQ(cards[3].find("more skill"), std::string::npos);

    // PvP: two losses first, with the skill Ana lacks; the median of 10M and 30M.
    EXPECT_NE(cards[5].find("<small>2 losses · 20.00M</small>"), std::string::npos) << cards[5];
    EXPECT_NE(cards[5].find("<small><span class=\"warnc\">needs 1 more skill</span></small>"), std::string::npos);
    EXPECT_NE(cards[6].find("<small>1 loss · 1.25M</small>"), std::string::npos) << cards[6];
    // The expected list is built with the finder's own helper, from the cargo guns and the plates
    // of loss 3003. The link points at that same loss.
    const std::string tail = fmt::format(
        "</span></button><details><summary>Modules</summary><p class=\"small\">{}</p><a class=\"small\" "
        "href=\"{}/kill/3003/\" target=\"_blank\" rel=\"noopener\">See this loss on zKillboard</a></details></div>",
        loss_modules_html(*finder, {.items = {{"Cargo", kGun, 2}, {"LoSlot0", kPlating, 1}}}), killboard_site());
    EXPECT_TRUE(cards[6].ends_with(tail + "<h3>Start with") || cards[6].ends_with(tail)) << cards[6];
    // Makes sure the helper really named the plates; otherwise the comparison above could pass
    // with a list that says nothing.
    EXPECT_NE(tail.find("200mm Steel Plates II"), std::string::npos);
}

TEST_F(FitFinderTest, LossesStillBeingReadKeepThePageAsking) {
    // Four losses with nothing fitted; the first killmail read spends the call's time.
    std::vector<TestLoss> losses;
    // The guns are in the cargo hold, so these losses can be read and counted but give no fit to
    // show.
    for (int64_t id = 1; id <= 4; ++id) losses.push_back({.id = id, .hull = kVexor, .npc = true, .items = {{kCargo, kGun, 1}}});
    // The ids listed last are the losses whose killmails still have to be fetched, here from the
    // fallback below.
    cache_losses(kVexor, losses, {1, 2, 3, 4});
    // The handler refers to the local list of losses, so that list has to live until find has
    // returned.
    esi.set_fallback([&](const test::FakeRequest& r) {
        // Moving the clock inside the reply makes the time limit pass after one killmail, without
        // real waiting: one of four is read and three are left.
        clock.advance(30);
        for (const TestLoss& l : losses)
            if (r.path == *domain::killmail_path(l.id, loss_hash(l.id)))
                return FakeReply::json(200, json::serialize(loss_killmail(l)));
        return test::esi_error(404, "not found");
    });
    const FinderReply got = find({{"src", "popular"}, {"hull", fmt::format("{}", kVexor)}, {"pilot", "90000001"}});
    // The flag tells the page to ask again, and what has been read so far is already shown.
    EXPECT_TRUE(got.loading);
    // The one loss that was read counts in the PvE heading, yet the group says "None lately."
    // because there is nothing to make a card of. The two numbers measure different things: losses
    // read and fits found.
    EXPECT_EQ(got.html,
              "<p class=\"small\"><b>Vexor</b>: from 4 recent losses on zKillboard. Popular, not proven: people died "
              "in these.</p><p class=\"warnc small\">Still reading 3 more.</p>"
              "<h3>PvE: killed by NPCs<span>1 read</span></h3><p class=\"muted small\">None lately.</p>"
              "<h3>PvP: killed by players<span>0 read</span></h3><p class=\"muted small\">None lately.</p>");
}

TEST_F(FitFinderTest, ThePopularSourceFailsWithTheLossesOrTheSkills) {
    // Nothing cached, and zKillboard fails.
    test::HttpFake zkill;
    zkill.reply("GET", "/zkb/api/losses/shipTypeID/587/", FakeReply::json(500, "{}"));
    env.home().set_env(std::string(kZkillSiteBaseVar), zkill.base_url() + "/zkb");
    // The configuration is reset after the variable is set, so that the finder picks up the fake
    // server's address.
    core::reset_config_for_tests();
    EXPECT_EQ(find_error({{"src", "popular"}, {"hull", "587"}}), "zKillboard: zKillboard answered 500");

    // With the losses in the cache, zKillboard no longer plays a part, and the next failure can
    // come from the skills alone.
    cache_losses(kRifter, rifter_losses());
    esi.reply("GET", skills_path(kAna), test::esi_error(403, "Forbidden"));
    // Skills read earlier are dropped, so that the 403 is really met and not hidden by a kept
    // answer.
    reset_pilot_skills_for_tests();
    EXPECT_TRUE(find_error({{"src", "popular"}, {"hull", "587"}, {"pilot", "90000001"}})
                    .starts_with("Couldn't read Ana Pilot's skills"));
    // A pilot that is no id on the list is turned down with a request to pick one, not with a
    // failed read.
    EXPECT_EQ(find_error({{"src", "popular"}, {"hull", "587"}, {"pilot", "someone"}}), "Pick a pilot.");
}

// Ana saved two Ravens and a Rifter named for Ravens, Bea must log in again,
// Cid's fittings can't be read, and Raven <Dee>'s match by her name.
class SavedFittingsTest : public FinderFixture {
protected:
    void SetUp() override {
        FinderFixture::SetUp();
        add_pilot(kAna, "Ana <Pilot> & Co");
        add_pilot(kBea, "Bea Pilot").needs_relogin = true;
        add_pilot(kCid, "Cid Pilot");
        add_pilot(90000004, "Raven <Dee>");
        save_pilots();
        // Eight entries, six of them usable: a text as fitting id and a hull of 1e30 are dropped
        // without spoiling the rest. Ids 12 and 10 share a hull and a name and come in the wrong
        // order, to test the tie. Id 17 has neither a fitting name nor a hull name that the data
        // knows.
        esi.reply("GET", fittings_path(kAna),
                  FakeReply::json(200, R"([{"fitting_id":12,"name":"Zed","ship_type_id":638,"items":[]},)"
                                       R"({"fitting_id":11,"name":"Mission <Raven> & more","ship_type_id":638},)"
                                       R"({"fitting_id":10,"name":"Zed","ship_type_id":638},)"
                                       R"({"fitting_id":"13","name":"bad id","ship_type_id":638},)"
                                       R"({"fitting_id":14,"name":"bad hull","ship_type_id":1e30},)"
                                       R"({"fitting_id":15,"name":"Anti-raven tackle","ship_type_id":587},)"
                                       R"({"fitting_id":16,"name":"Plain","ship_type_id":587},)"
                                       R"({"fitting_id":17,"ship_type_id":4242}])"));
        esi.reply("GET", fittings_path(kCid), test::esi_error(403, "Forbidden"));
        // Neither "Hauler" nor "Vexor" contains "raven", so this fitting can match through the
        // pilot's name alone.
        esi.reply("GET", fittings_path(90000004), FakeReply::json(200, R"([{"fitting_id":1,"name":"Hauler","ship_type_id":626}])"));
    }
    static std::string fittings_path(int64_t pilot) { return fmt::format("/characters/{}/fittings", pilot); }
    // The name and the tag must be passed already escaped, because the card renderer writes them
    // as they are.
    static std::string card(int64_t pilot, int64_t fitting, int64_t hull, std::string_view name, std::string_view tag) {
        return render_fit_card(fmt::format("saved:{}:{}", pilot, fitting), hull, name, std::vector<std::string>{std::string(tag)}, "");
    }
};

TEST_F(SavedFittingsTest, EachPilotShowsTheirMatchingFittingsOrWhyNot) {
    // The spaces and capitals are there to show that the query is tidied before it is compared
    // with lowered names.
    const FinderReply got = find({{"src", "saved"}, {"q", " RAVEN "}});
    EXPECT_FALSE(got.loading);
    const std::string cid_error = "EVE doesn&#39;t allow this pilot to see that [403 /characters/90000003/fittings: Forbidden]";
    // Fittings are ordered by hull name, then by their own name, then by id: both "Zed" entries
    // follow "Mission", 10 before 12, and the Rifter comes after the Ravens. Bea and Cid appear
    // although nothing of theirs could match, so that a missing pilot is explained.
    EXPECT_EQ(got.html,
              "<h3>Ana &lt;Pilot&gt; &amp; Co<span>4</span></h3>" +
                  card(kAna, 11, kRaven, "Mission &lt;Raven&gt; &amp; more", "Raven") +
                  card(kAna, 10, kRaven, "Zed", "Raven") + card(kAna, 12, kRaven, "Zed", "Raven") +
                  card(kAna, 15, kRifter, "Anti-raven tackle", "Rifter") +
                  "<h3>Bea Pilot</h3><p class=\"bad small\">needs to log in again on EVE access</p>"
                  "<h3>Cid Pilot</h3><p class=\"bad small\">" + cid_error + "</p>"
                  "<h3>Raven &lt;Dee&gt;<span>1</span></h3>" + card(90000004, 1, kVexor, "Hauler", "Vexor") +
                  "<h3>Start with an empty hull</h3>" +
                  render_hull_cards(std::vector<HullHit>{{"Raven", false, kRaven}}, 12, false));
    // A pilot who must log in again is not asked for at all, as the request would be wasted.
    EXPECT_EQ(esi.count("GET", fittings_path(kBea)), 0u);

    // Without a query every readable fitting shows; a hull without a name sorts first.
    const std::string all = find({{"src", "saved"}}).html;
    EXPECT_NE(all.find("<h3>Ana &lt;Pilot&gt; &amp; Co<span>6</span></h3>" + card(kAna, 17, 4242, "", "")), std::string::npos) << all;
    // Pilots with readable fittings but no match lose even their heading, while the two with a
    // problem stay.
    EXPECT_EQ(find({{"src", "saved"}, {"q", "nothing like it"}}).html,
              "<h3>Bea Pilot</h3><p class=\"bad small\">needs to log in again on EVE access</p>"
              "<h3>Cid Pilot</h3><p class=\"bad small\">" + cid_error + "</p>");
}

TEST_F(SavedFittingsTest, WithNoPilotOrNoMatchTheSourceSaysWhatToDo) {
    // With both problem pilots gone, nothing is left on the page, and that is what brings up the
    // hint.
    pilots.erase(kBea);
    pilots.erase(kCid);
    save_pilots();
    EXPECT_EQ(find({{"src", "saved"}, {"q", "zzz"}}).html, "<p class=\"muted\">No saved fits match. Save to game adds one.</p>");
    pilots.clear();
    save_pilots();
    const std::string none = "<p class=\"muted\">Add a character on <a href=\"/access\">EVE access</a> to see your own, "
                             "or type a hull above.</p>";
    EXPECT_EQ(find({{"src", "saved"}}).html, none);
    // The ships source gives the same advice when there are no pilots.
    EXPECT_EQ(find({{"src", "ships"}}).html, none);
    // The suggestions still work.
    EXPECT_EQ(find({{"src", "saved"}, {"q", "vex"}}).html,
              none + "<h3>Start with an empty hull</h3>" + render_hull_cards(std::vector<HullHit>{{"Vexor", false, kVexor}}, 12, false));
    // A missing character file counts as an empty list, not as an error.
    std::filesystem::remove(core::config()->characters_file);
    EXPECT_EQ(find({{"src", "ships"}}).html, none);
}

TEST_F(SavedFittingsTest, AReaderThatThrowsLosesOnlyItsOwnPilot) {
    std::vector<core::Character> list{pilots.at(kAna), pilots.at(kBea), pilots.at(kCid)};
    // The counter is atomic because the readers may run at the same time on different threads.
    std::atomic<int> started{0};
    const auto got = read_saved_fittings_all(list, [&](int64_t id, bool relogin) -> SavedFittingsRead {
        ++started;
        if (id == kBea) throw std::runtime_error("boom");
        // Bea is the one pilot marked for a new login, and her reader throws first. This line is
        // reached only if the flag is handed to the wrong pilot.
        if (relogin) return fail("unexpected");
        return std::vector<json::value>{json::value(id)};
    });
    EXPECT_EQ(started, 3);
    ASSERT_EQ(got.size(), 3u);
    // Results keep the order of the list, whichever reader finishes first, so a caller can pair
    // them by index.
    EXPECT_EQ(*got[0], std::vector<json::value>{json::value(kAna)});
    // The exception's own text, "boom", does not reach the page; a fixed message stands in for it.
    EXPECT_EQ(got[1].error().text, "couldn't be read");
    EXPECT_EQ(*got[2], std::vector<json::value>{json::value(kCid)});
}

// Ana has a fitted Rifter with a name and an empty Vexor, in a station whose
// name needs escaping; Bea must log in again; Cid has no ships.
class PilotShipsTest : public FinderFixture {
protected:
    void SetUp() override {
        FinderFixture::SetUp();
        add_skilled_pilot(kAna, "Ana <Pilot>");
        add_pilot(kBea, "Bea Pilot").needs_relogin = true;
        add_skilled_pilot(kCid, "Cid Pilot");
        save_pilots();
        // Item 5002 has the Rifter's item id as its location and a high slot as its flag, which is
        // what makes that ship fitted. Nothing lies inside the Vexor, so it counts as empty.
        esi.reply("GET", fmt::format("/characters/{}/assets", kAna),
                  FakeReply::json(200, R"([{"item_id":5001,"type_id":587,"location_id":60003760,)"
                                       R"("location_flag":"Hangar","is_singleton":true},)"
                                       R"({"item_id":5002,"type_id":3101,"location_id":5001,)"
                                       R"("location_flag":"HiSlot0","is_singleton":true},)"
                                       R"({"item_id":5003,"type_id":626,"location_id":60003760,)"
                                       R"("location_flag":"Hangar","is_singleton":true}])"));
        // The name "None" is treated as no name: the Vexor's card below shows just the hull.
        esi.reply("POST", fmt::format("/characters/{}/assets/names", kAna),
                  FakeReply::json(200, R"([{"item_id":5001,"name":"Tom & <Jerry>"},{"item_id":5003,"name":"None"}])"));
        esi.reply("GET", fmt::format("/characters/{}/assets", kCid), FakeReply::json(200, "[]"));
        esi.reply("POST", fmt::format("/characters/{}/assets/names", kCid), FakeReply::json(200, "[]"));
        esi.reply("POST", "/universe/names",
                  FakeReply::json(200, R"([{"category":"station","id":60003760,"name":"Jita & <IV>"}])"));
    }
};

TEST_F(PilotShipsTest, EachPilotsShipsShowWithTheirFigures) {
    const FinderReply got = find({{"src", "ships"}});
    EXPECT_FALSE(got.loading);
    const auto ships = owned_ship_fits(*finder);
    ASSERT_EQ(ships.size(), 2u);
    // The order of the ships is not taken for granted, so the two are told apart by hull.
    const ShipFit& rifter = ships[0].type_id == kRifter ? ships[0] : ships[1];
    const ShipFit& vexor = ships[0].type_id == kRifter ? ships[1] : ships[0];
    ASSERT_TRUE(rifter.fitted);
    ASSERT_FALSE(vexor.fitted);

    // The place comes first, followed by the two tags from the fit, which makes three. The second
    // of those may be blank and is then left out by the renderer.
    std::vector<std::string> rifter_tags{"Jita &amp; &lt;IV&gt;"};
    for (std::string& t : fit_stats_tags(finder, rifter.eft, {})) rifter_tags.push_back(std::move(t));
    ASSERT_EQ(rifter_tags.size(), 3u);
    std::string cards;
    // The expected cards follow the order in which the ships were returned, whatever it was.
    for (const ShipFit* ship : {&ships[0], &ships[1]})
        cards += ship == &rifter
                     ? render_fit_card("ship:5001", kRifter, "Rifter <span class=\"muted\">Tom &amp; &lt;Jerry&gt;</span>",
                                       rifter_tags, "")
                     : render_fit_card("ship:5003", kVexor, "Vexor",
                                       std::vector<std::string>{"Jita &amp; &lt;IV&gt;", "no modules fitted"}, "");
    // Cid has no ships and so gets no heading, while Bea gets a line that says what to do.
    EXPECT_EQ(got.html, "<h3>Ana &lt;Pilot&gt;<span>2</span></h3>" + cards +
                            "<h3>Bea Pilot</h3><p class=\"muted small\">Needs to log in again on <a "
                            "href=\"/access\">EVE access</a>.</p>");
    EXPECT_NE(rifter_tags[1].find(" EHP"), std::string::npos);

    // The query looks at the hull, the owner, the ship's name and the place.
    for (const auto& [q, want] : std::vector<std::pair<std::string, size_t>>{
             {"rift", 1}, {"jerry", 1}, {"<pilot>", 2}, {"<iv>", 2}, {"vexor", 1}})
        EXPECT_EQ(count_of(find({{"src", "ships"}, {"q", q}}).html, "data-load=\"ship:"), want) << q;
    // The note for Bea stays even when the query matches no ship, so the page isn't empty and the
    // "no match" hint doesn't appear.
    EXPECT_EQ(find({{"src", "ships"}, {"q", "zzz"}}).html,
              "<h3>Bea Pilot</h3><p class=\"muted small\">Needs to log in again on <a href=\"/access\">EVE "
              "access</a>.</p>");
}

TEST_F(PilotShipsTest, WithoutShipsTheSourceSaysSo) {
    // Cid is left, who can be read but has no ships.
    pilots.erase(kAna);
    pilots.erase(kBea);
    save_pilots();
    EXPECT_EQ(find({{"src", "ships"}}).html, "<p class=\"muted\">No assembled ships found in your hangars.</p>");
    // The wording depends on the query: without one the hangars are empty, with one the ships just
    // don't match.
    EXPECT_EQ(find({{"src", "ships"}, {"q", "zz"}}).html, "<p class=\"muted\">None of your ships match.</p>");
}

TEST_F(PilotShipsTest, ShipsWhosePilotsSkillsCantBeReadShowNoFigures) {
    // Without skills the figures can't be worked out for this pilot, so the card falls back to the
    // place alone instead of failing the whole page.
    esi.reply("GET", skills_path(kAna), test::esi_error(403, "Forbidden"));
    const std::string html = find({{"src", "ships"}, {"q", "rifter"}}).html;
    EXPECT_NE(html.find("<small>Jita &amp; &lt;IV&gt;</small></span></button></div>"), std::string::npos) << html;
    EXPECT_EQ(html.find(" EHP"), std::string::npos);
}

class FitFinderTaskTest : public FinderFixture {};

TEST_F(FitFinderTaskTest, EveryFailureBecomesTheErrorReply) {
    // The message is escaped here, so callers pass plain text. Loading is false, which keeps the
    // page from asking again after a failure.
    EXPECT_EQ(fit_finder_error_reply("a <b> & 'c'"),
              (json::object{{"html", "<p class=\"bad\">a &lt;b&gt; &amp; &#39;c&#39;</p>"}, {"loading", false}}));
    // No dogma_effects rows: the star map has no fitting data yet.
    ASSERT_TRUE(core::open_universe_db(core::universe_db_path()));
    EXPECT_EQ(fit_finder_task({{"src", "ships"}}),
              fit_finder_error_reply("The star map has no fitting data yet; it reloads by itself after this update."));
}

TEST_F(FitFinderTaskTest, AnAnswerCarriesItsHtmlAndLoadingFlag) {
    auto db = core::open_universe_db(core::universe_db_path());
    ASSERT_TRUE(db);
    // One row of effects is enough to get past the check for fitting data, and the type row makes
    // the Rifter a hull that can be found.
    ASSERT_TRUE(db->exec("INSERT INTO meta VALUES ('build', '1'), ('schema', '15');"
                         "INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]');"
                         "INSERT INTO type_info VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 1, 1)"));
    EXPECT_EQ(fit_finder_task({{"src", "popular"}, {"q", "ri"}}),
              (json::object{{"html", "<h3>Popular fits for</h3>" +
                                         render_hull_cards(std::vector<HullHit>{{"Rifter", false, kRifter}}, 12, true)},
                            {"loading", false}}));
    // An empty list in the cache keeps zKillboard out of this, so the error comes from the unknown
    // pilot.
    cache_losses(kRifter, {});
    EXPECT_EQ(fit_finder_task({{"src", "popular"}, {"hull", "587"}, {"pilot", "nobody"}}),
              fit_finder_error_reply("Pick a pilot."));
}

}  // namespace
}  // namespace vantrel::app::finder
