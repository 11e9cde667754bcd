// A loopback EVE University wiki for the Library's tests and benchmark: one
// handler on POST /api.php that answers by the decoded form pairs, as the
// MediaWiki API does for the Library's three kinds of request (a category's
// members by revision, pages' revisions by title, pages' contents by title),
// with category listings in pages and a continuation. Every request is kept
// with the page clock's time and the Library's status text when it came, and
// a test may answer any request itself.
#pragma once
#include "tests/support/http_fake.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::test {

struct WikiCall {
    double at = 0;                                        // page_now() when it came
    std::string status;                                   // library_status_text() then
    std::string body;                                     // as sent
    std::vector<std::pair<std::string, std::string>> pairs;   // decoded, in order

    // The first value of the name, or "".
    std::string value(std::string_view name) const;
    bool listing() const { return value("generator") == "categorymembers"; }
    bool contents() const { return value("rvprop").find("content") != std::string::npos; }
    // The category a listing asks for, without "Category:".
    std::string category() const;
    // The titles a page request asks for.
    std::vector<std::string> titles() const;
};

class WikiFake {
public:
    struct Page {
        int64_t revid = 0;
        std::string content;
        std::string timestamp = "2025-05-01T10:00:00Z";
    };
    // The answer of a request: a reply, or nothing for the fake's own.
    using Intercept = std::function<std::optional<FakeReply>(const WikiCall& call, size_t index)>;

    WikiFake();
    std::string base_url() const { return http.base_url(); }

    // The page as the wiki holds it now (a new revision replaces the old).
    void page(std::string title, int64_t revid, std::string content = "");
    // The category's members in listing order, each with its page's revid (0 without one).
    void list(std::string category, std::vector<std::string> titles);
    // Members per listing request (50 as the Library asks).
    void set_listing_page(size_t members);
    void intercept(Intercept answer);

    std::vector<WikiCall> calls() const;
    std::vector<WikiCall> content_calls() const;
    void clear_calls();

    HttpFake http;

private:
    FakeReply answer(const WikiCall& call) const;

    mutable std::mutex mu_;
    std::map<std::string, Page> pages_;
    std::map<std::string, std::vector<std::string>> categories_;
    size_t listing_page_ = 50;
    Intercept intercept_;
    std::vector<WikiCall> calls_;
};

}  // namespace vantrel::test
