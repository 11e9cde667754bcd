// The Library screen's first draw and first keystroke of search in headless
// Chromium, against the floor of JSON.parse of the same lists text in the same
// page. Run by bench/library_screen_load.sh, which names the vantrel program:
//
//   build/library_screen_bench build/vantrel [rounds]
//
// The lists text is the assembly of the generated library (3,000 wiki pages)
// with its prose fitted to make about 6 MB, kept in a scratch home's library.db
// and served by `vantrel serve` with the jobs off. Each round mounts a fresh
// copy of the page body in the page, as the shell's soft reload does, and times
// (performance.now) from the mount until the lists are drawn and laid out: the
// two requests, the parse, the search index and the drawing. Then one keystroke:
// from the input event until the results are drawn and laid out, less the 80 ms
// the page waits after typing. The word typed occurs only in the pages' prose, so
// the search reads every row's whole text, which it makes on this first need.
// Medians of the rounds are printed.
#include "app/library/library_store.hpp"
#include "base/json_text.hpp"
#include "domain/library/assembly.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/library_generated.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vantrel;
namespace json = boost::json;
using namespace std::chrono_literals;

constexpr size_t kWanted = 6'000'000;

// The paragraphs of every document section: sites (element 11), missions (9), guides (2).
std::vector<json::string*> paragraphs(json::object& lists) {
    std::vector<json::string*> out;
    const std::pair<const char*, size_t> documents[] = {{"sites", 11}, {"missions", 9}, {"guides", 2}};
    for (const auto& [key, at] : documents) {
        auto* rows = lists.if_contains(key);
        if (!rows || !rows->is_array()) continue;
        for (auto& row : rows->as_array()) {
            if (!row.is_array() || row.as_array().size() <= at || !row.as_array()[at].is_array()) continue;
            for (auto& section : row.as_array()[at].as_array()) {
                if (!section.is_array() || section.as_array().size() < 2 || !section.as_array()[1].is_array()) continue;
                for (auto& p : section.as_array()[1].as_array())
                    if (p.is_string()) out.push_back(&p.as_string());
            }
        }
    }
    return out;
}

// The generated library's lists text with its prose fitted to make about 6 MB:
// every paragraph cut to the same share of its length, or lengthened in turn.
std::string lists_text() {
    const test::GeneratedLibrary& g = test::generated_library();
    auto built = domain::library::assemble_library(g.facts, g.pages, "2025-06-01");
    const size_t size = json_text(built.lists, {.sort_keys = true}).size();
    std::vector<json::string*> prose = paragraphs(built.lists);
    size_t prose_size = 0;
    for (const json::string* p : prose) prose_size += p->size();
    if (size > kWanted && prose_size > size - kWanted) {
        const double keep = static_cast<double>(prose_size - (size - kWanted)) / static_cast<double>(prose_size);
        for (json::string* p : prose) {
            size_t cut = static_cast<size_t>(static_cast<double>(p->size()) * keep);
            while (cut > 0 && (static_cast<unsigned char>((*p)[cut]) & 0xC0) == 0x80) --cut;   // whole characters only
            p->resize(cut);
        }
    } else if (size < kWanted) {
        std::vector<std::string> originals;
        for (const json::string* p : prose) originals.emplace_back(p->c_str(), p->size());
        size_t grown = size;
        for (size_t i = 0; !prose.empty() && grown < kWanted; i = (i + 1) % prose.size()) {
            prose[i]->append(" ").append(originals[i]);
            grown += originals[i].size() + 1;
        }
    }
    return json_text(built.lists, {.sort_keys = true});
}

// Keeps the text where the rebuild would have put it.
bool keep_lists(const std::string& text) {
    auto db = app::open_library_db();
    if (!db) {
        fmt::print(stderr, "library.db: {}\n", db.error().text);
        return false;
    }
    return static_cast<bool>(app::library_kept_put(*db, app::kKeptLists, text));
}

// One round in the page: the floor, then a fresh copy of the body mounted in place
// of the one shown, its first draw and one keystroke. Gives [floor, draw, keystroke] in ms.
constexpr std::string_view kRound = R"~((async function () {
  const wait = (ms) => new Promise((done) => setTimeout(done, ms));
  if (!window.__libBody) {
    const page = new DOMParser().parseFromString(await (await fetch('/library')).text(), 'text/html');
    window.__libBody = page.querySelector('.lib').outerHTML;
    window.__libText = await (await fetch('/library/data')).text();
  }
  let t = performance.now();
  JSON.parse(window.__libText);
  const floor = performance.now() - t;

  const holder = document.createElement('div');
  holder.innerHTML = window.__libBody;
  const fresh = holder.firstElementChild;
  let drawnAt = 0;
  // The script sets `lib` on its root just before it draws; the microtask runs once the drawing is done.
  Object.defineProperty(fresh, 'lib', { configurable: true, get() { return undefined; }, set(v) {
    Object.defineProperty(fresh, 'lib', { value: v, writable: true, configurable: true });
    queueMicrotask(() => { void document.body.offsetHeight; drawnAt = performance.now(); });
  } });
  const parsed = fresh.querySelector('script'), script = document.createElement('script');
  script.text = parsed.text;
  t = performance.now();
  document.querySelector('.lib').replaceWith(fresh);
  parsed.replaceWith(script);
  while (!drawnAt) await wait(2);
  const draw = drawnAt - t;

  const q = fresh.querySelector('#q');
  let doneAt = 0;
  const seen = new MutationObserver(() => { void document.body.offsetHeight; doneAt = performance.now(); seen.disconnect(); });
  seen.observe(fresh.querySelector('#mid'), { childList: true });
  await wait(50);
  t = performance.now();
  q.value = 'transversal';
  q.dispatchEvent(new Event('input', { bubbles: true }));
  while (!doneAt) await wait(2);
  return [floor, draw, doneAt - t - 80, fresh.querySelectorAll('#mid tr[data-p]').length];
})())~";

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fmt::print(stderr, "usage: {} VANTREL_PROGRAM [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    auto chromium = test::find_chromium();
    if (!chromium) {
        fmt::print(stderr, "chromium is not installed (Debian package chromium)\n");
        return 1;
    }
    test::TempHome home(test::TempHome::Sealing::UserKey);
    const std::string text = lists_text();
    if (!keep_lists(text)) return 1;

    test::ServedProgram server(argv[1], home.home(), home.config_home());
    if (!server.ready()) {
        fmt::print(stderr, "vantrel serve: {}\n", server.failure());
        return 1;
    }
    test::HeadlessBrowser browser(*chromium, home.root() / "chromium-profile");
    if (!browser.ok() || !browser.watch_pages() || !browser.navigate(server.base_url() + "/?k=" + server.token()) ||
        !browser.navigate(server.base_url() + "/library")) {
        fmt::print(stderr, "chromium: {}\n", browser.error());
        return 1;
    }

    std::vector<double> floor, draw, key;
    size_t results = 0;
    for (int round = 0; round <= rounds; ++round) {
        auto got = browser.evaluate(std::string(kRound), 120s);
        if (!got) {
            fmt::print(stderr, "round {}: {}\n", round, browser.error());
            return 1;
        }
        const json::array values = json::parse(*got).as_array();
        if (round == 0) continue;   // the server's index and the page's code warm up
        floor.push_back(values.at(0).to_number<double>());
        draw.push_back(values.at(1).to_number<double>());
        key.push_back(values.at(2).to_number<double>());
        results = values.at(3).to_number<size_t>();
    }
    const double f = median(floor), d = median(draw), k = median(key);
    fmt::print("lists text of {} bytes, {} rounds (medians)\n", text.size(), rounds);
    fmt::print("{:<44} {:>9.1f} ms\n", "floor: JSON.parse of the lists text", f);
    fmt::print("{:<44} {:>9.1f} ms  {:>6.2f}x the floor\n", "first draw (requests, parse, index, draw)", d, d / f);
    fmt::print("{:<44} {:>9.1f} ms  {:>6.2f}x the floor  ({} result rows)\n", "one keystroke of search, less its 80 ms",
               k, k / f, results);
    return 0;
}
