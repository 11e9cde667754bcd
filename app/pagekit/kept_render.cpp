#include "app/pagekit/kept_render.hpp"

#include "app/pagekit/page_cache.hpp"
#include "core/esi/esi_clock.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {
namespace {

// Enough for the few pages a player goes back and forth between; each holds a
// whole page of content (up to a few hundred kilobytes).
constexpr size_t kMostKeptRenders = 16;

using Holds = std::vector<std::function<bool()>>;

// What one render on this thread has said about itself so far.
struct Scope {
    Holds holds;
    bool not_kept = false;
};
thread_local Scope* t_scope = nullptr;

struct Kept {
    std::string stamp;
    uint64_t screens = 0;   // installed_screens_generation() it was rendered under
    std::shared_ptr<const std::string> html;
    TrackedRender tracked;   // all but the html
    Holds holds;
    bool keep_marked = false;
};

struct Table {
    std::shared_mutex lock;
    std::map<std::string, RenderStamp, std::less<>> stamps;
    std::unordered_map<std::string, std::shared_ptr<const Kept>> kept;
    std::deque<std::string> order;   // keys of `kept`, oldest first
};

Table& table() {
    static Table* t = new Table;
    return *t;
}

RenderStamp stamp_for(std::string_view screen) {
    auto& t = table();
    std::shared_lock hold(t.lock);
    auto it = t.stamps.find(screen);
    return it == t.stamps.end() ? RenderStamp() : it->second;
}

std::shared_ptr<const Kept> find_kept(std::string_view key) {
    auto& t = table();
    std::shared_lock hold(t.lock);
    auto it = t.kept.find(std::string(key));
    return it == t.kept.end() ? nullptr : it->second;
}

void forget_kept(std::string_view key) {
    std::shared_ptr<const Kept> dropped;   // freed after the lock
    auto& t = table();
    std::unique_lock hold(t.lock);
    auto it = t.kept.find(std::string(key));
    if (it == t.kept.end()) return;
    dropped = std::move(it->second);
    t.kept.erase(it);
    std::erase(t.order, key);
}

void put_kept(std::string_view key, std::shared_ptr<const Kept> kept) {
    std::vector<std::shared_ptr<const Kept>> dropped;
    auto& t = table();
    std::unique_lock hold(t.lock);
    auto [it, added] = t.kept.try_emplace(std::string(key));
    if (!added) dropped.push_back(std::exchange(it->second, std::move(kept)));
    else {
        it->second = std::move(kept);
        t.order.emplace_back(key);
    }
    while (t.order.size() > kMostKeptRenders) {
        auto old = t.kept.find(t.order.front());
        dropped.push_back(std::move(old->second));
        t.kept.erase(old);
        t.order.pop_front();
    }
}

bool still_holds(const Kept& kept) {
    return std::ranges::all_of(kept.holds, [](const auto& holds) { return holds(); });
}

// A render that met a failed, throttled or expired reply, or shows a part still
// loading, is answered once and rendered again next time.
bool worth_keeping(const TrackedRender& t) {
    return !t.stale() && !t.offline() && t.failures == 0 && !has_page_marker(t.html, kLoadingMarker) &&
           !has_page_marker(t.html, kWaitingMarker);
}

// What a request takes of a kept render: its record, and its page shared.
SharedRender copy_for_answer(const Kept& kept) {
    return SharedRender{kept.tracked, kept.html, true, kept.keep_marked};
}

SharedRender shared(TrackedRender t) {
    auto html = std::make_shared<const std::string>(std::move(t.html));
    t.html.clear();
    return SharedRender{std::move(t), std::move(html)};
}

class ScopeGuard {
public:
    explicit ScopeGuard(Scope& scope) : previous_(std::exchange(t_scope, &scope)) {}
    ~ScopeGuard() { t_scope = previous_; }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Scope* previous_;
};

}  // namespace

void keep_renders_of(std::string screen, RenderStamp stamp) {
    auto& t = table();
    std::unique_lock hold(t.lock);
    if (stamp) t.stamps.insert_or_assign(std::move(screen), std::move(stamp));
    else t.stamps.erase(screen);
}

void render_holds_while(std::function<bool()> holds) {
    if (t_scope) t_scope->holds.push_back(std::move(holds));
}

void render_not_kept() {
    if (t_scope) t_scope->not_kept = true;
}

SharedRender render_or_keep(std::optional<std::string_view> key, bool keepable, const ScreenRequest& request,
                            const std::function<TrackedRender()>& render) {
    if (!key || !keepable) return shared(render());
    const RenderStamp stamp_of = stamp_for(request.key);
    if (!stamp_of) return shared(render());
    const uint64_t screens = installed_screens_generation();
    const std::optional<std::string> before = stamp_of(request);
    if (!before) return shared(render());
    if (auto kept = find_kept(*key); kept && kept->stamp == *before && kept->screens == screens && still_holds(*kept))
        return copy_for_answer(*kept);

    Scope scope;
    TrackedRender t;
    {
        ScopeGuard in(scope);
        t = render();
    }
    // The stamp taken again: a render that changed what it rests on (a setting
    // it stored), or ran while something else did, is not the steady one.
    if (scope.not_kept || !worth_keeping(t) || stamp_of(request) != before ||
        installed_screens_generation() != screens) {
        forget_kept(*key);
        return shared(std::move(t));
    }
    if (t.expiry_known)
        scope.holds.push_back([until = t.earliest_expiry] { return core::esi_now() < until; });
    t.content_stamp = page_fingerprint(t.html);
    const bool keep_marked = has_page_marker(t.html, kKeepMarker);
    SharedRender answer = shared(std::move(t));
    put_kept(*key, std::make_shared<const Kept>(
                       Kept{*before, screens, answer.html, answer.tracked, std::move(scope.holds), keep_marked}));
    return answer;
}

void forget_kept_renders() {
    std::unordered_map<std::string, std::shared_ptr<const Kept>> dropped;
    auto& t = table();
    std::unique_lock hold(t.lock);
    dropped.swap(t.kept);
    t.order.clear();
}

}  // namespace vantrel::app
