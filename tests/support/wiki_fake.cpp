/*
 * Answers wiki requests from the pages and category lists a test has stored, and logs what was
 * asked. Each POST is decoded into a WikiCall and logged before anything replies; the test's
 * intercept then gets the first say, and where it gives no reply the answer is built from the
 * stored maps. One mutex guards the maps, the log, the listing size and the intercept, so a test
 * can change them between or during requests.
 */
#include "tests/support/wiki_fake.hpp"

#include "app/library/library_status.hpp"
#include "app/pagekit/forms.hpp"
#include "app/pagekit/page_clock.hpp"
#include "base/json_text.hpp"
#include "base/text_pieces.hpp"

#include <boost/json.hpp>

#include <algorithm>

namespace vantrel::test {

namespace json = boost::json;

std::string WikiCall::value(std::string_view name) const {
    for (const auto& [n, v] : pairs)
        if (n == name) return v;
    return {};
}

std::string WikiCall::category() const {
    std::string title = value("gcmtitle");
    // The prefix is 9 characters long; a title without it is returned whole, so both spellings
    // find the same key in categories_.
    return title.starts_with("Category:") ? title.substr(9) : title;
}

std::vector<std::string> WikiCall::titles() const {
    const std::string joined = value("titles");
    std::vector<std::string> out;
    for (std::string_view t : split_text(joined, "|")) out.emplace_back(t);
    return out;
}

WikiFake::WikiFake() {
    http.on("POST", "/api.php", [this](const FakeRequest& req) {
        WikiCall call;
        call.at = app::page_now();
        call.status = app::library_status_text();
        call.body = req.body;
        call.pairs = app::parse_urlencoded(req.body);
        Intercept answer_by;
        size_t index = 0;
        {
            // The intercept is copied out and called after the lock is released, so it may itself
            // call page(), list() or calls(), which take the same non-recursive mutex. What it
            // stores there already shows in the fake's own answer to this request.
            std::scoped_lock lock(mu_);
            index = calls_.size();
            calls_.push_back(call);
            answer_by = intercept_;
        }
        if (answer_by)
            if (auto reply = answer_by(call, index)) return *reply;
        std::scoped_lock lock(mu_);
        return answer(call);
    });
}

void WikiFake::page(std::string title, int64_t revid, std::string content) {
    std::scoped_lock lock(mu_);
    Page& p = pages_[std::move(title)];
    p.revid = revid;
    p.content = std::move(content);
}

void WikiFake::list(std::string category, std::vector<std::string> titles) {
    std::scoped_lock lock(mu_);
    categories_[std::move(category)] = std::move(titles);
}

void WikiFake::set_listing_page(size_t members) {
    std::scoped_lock lock(mu_);
    listing_page_ = members;
}

// An empty function takes the intercept away again.
void WikiFake::intercept(Intercept answer) {
    std::scoped_lock lock(mu_);
    intercept_ = std::move(answer);
}

std::vector<WikiCall> WikiFake::calls() const {
    std::scoped_lock lock(mu_);
    return calls_;
}

std::vector<WikiCall> WikiFake::content_calls() const {
    std::vector<WikiCall> out;
    for (auto& c : calls())
        if (c.contents()) out.push_back(std::move(c));
    return out;
}

// Also restarts the index handed to the intercept at 0, since that is the log's size when a
// request comes.
void WikiFake::clear_calls() {
    std::scoped_lock lock(mu_);
    calls_.clear();
}

// Takes no lock itself: the caller must hold mu_ throughout.
FakeReply WikiFake::answer(const WikiCall& call) const {
    json::array pages;
    json::object top;
    auto revision_of = [&](const std::string& title, bool content) -> json::value {
        auto it = pages_.find(title);
        if (it == pages_.end()) return json::object{{"title", title}, {"missing", true}};
        json::object rev{{"revid", it->second.revid}};
        if (content) {
            rev["timestamp"] = it->second.timestamp;
            rev["slots"] = json::object{{"main", json::object{{"content", it->second.content}}}};
        }
        return json::object{{"title", title}, {"revisions", json::array{std::move(rev)}}};
    };
    if (call.listing()) {
        auto it = categories_.find(call.category());
        const std::vector<std::string> none;
        const std::vector<std::string>& members = it == categories_.end() ? none : it->second;
        // The continuation token is an offset into the members: with 120 of them and 50 to a
        // reply, the replies cover 0-49, 50-99 and 100-119, with tokens "50" and "100". An offset
        // past the end gives an empty list.
        size_t from = 0;
        if (std::string at = call.value("gcmcontinue"); !at.empty()) from = std::stoul(at);
        const size_t to = std::min(members.size(), from + listing_page_);
        for (size_t i = from; i < to; ++i) {
            // A member with no stored page is still listed, with revid 0, whereas a request by
            // title reports it as missing.
            auto page = pages_.find(members[i]);
            const int64_t revid = page == pages_.end() ? 0 : page->second.revid;
            pages.push_back(json::object{{"title", members[i]}, {"revisions", json::array{json::object{{"revid", revid}}}}});
        }
        // The last reply carries no "continue", which ends the listing.
        if (to < members.size())
            top["continue"] = json::object{{"gcmcontinue", std::to_string(to)}, {"continue", "gcmcontinue||"}};
    } else {
        for (const std::string& title : call.titles()) pages.push_back(revision_of(title, call.contents()));
    }
    top["batchcomplete"] = true;
    top["query"] = json::object{{"pages", std::move(pages)}};
    return FakeReply::json(200, json_text(top));
}

}  // namespace vantrel::test
