// The trainer: teaches the Local mark network and the id reader on synthetic
// pictures and writes the three built-in files (`make models`). Never shipped.
//   vantrel_trainer [--seed N] [--threads N] [--local-steps N] [--id-steps N]
//                   [--batch N] [--only local|id|exam|show-ids] OUT_DIR
// `--only exam` makes the exam anew from the Local model in OUT_DIR;
// `--only show-ids` prints what the id reader in OUT_DIR reads of a few rows.
#include "domain/localnet/model_files.hpp"
#include "synth/model_files.hpp"
#include "synth/reading_checks.hpp"
#include "domain/localnet/id_reader.hpp"
#include "synth/training_sets.hpp"
#include "trainer/teach.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vantrel;

constexpr const char* kLocalFile = "local_marks.lnet";
constexpr const char* kIdFile = "id_reader.inet";
constexpr const char* kExamFile = "local_exam.lcel";

// Replaces an existing file. A failed open is caught by the check after the write, since writing
// to an unopened stream sets its fail state.
void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("can't write " + path.string());
}

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("can't read " + path.string());
    // Stream buffer iterators hand over raw bytes; formatted extraction would skip those that look
    // like white space.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The steady clock never goes back, so adjusting the system time during a long run can't distort
// the figure.
double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// The try block spans the whole function: bad arguments, unreadable files and models that don't
// parse are thrown as exceptions and end as one line on stderr with exit code 1.
int main(int argc, char** argv) try {
    // Defaults for the two networks. --seed, --threads and --batch set both at once, so --batch 8
    // replaces the 16 here and the 32 below; only the step counts have separate options.
    trainer::TeachOptions local{.seed = 1, .threads = 8, .steps = 6000, .batch = 16};
    trainer::TeachOptions id{.seed = 1, .threads = 8, .steps = 15000, .batch = 32};
    std::string only;
    fs::path out_dir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves the loop's own i past the value it returns. With "--seed 5 out", i goes from 1 to
        // 2 here and the loop carries on at 3 with "out".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--seed") local.seed = id.seed = std::stoull(value());
        else if (a == "--threads") local.threads = id.threads = static_cast<uint32_t>(std::stoul(value()));
        else if (a == "--local-steps") local.steps = static_cast<uint32_t>(std::stoul(value()));
        else if (a == "--id-steps") id.steps = static_cast<uint32_t>(std::stoul(value()));
        else if (a == "--batch") local.batch = id.batch = static_cast<uint32_t>(std::stoul(value()));
        else if (a == "--only") only = value();
        else if (!a.empty() && a[0] != '-' && out_dir.empty()) out_dir = a;
        else throw std::runtime_error("unknown argument " + a);
    }
    if (out_dir.empty()) throw std::runtime_error("usage: vantrel_trainer [options] OUT_DIR");
    fs::create_directories(out_dir);
    const auto start = std::chrono::steady_clock::now();
    // The returned callback outlives this call, so it copies what; start belongs to main and may
    // be held by reference. The flush makes progress show at once when stdout is a pipe or a file.
    auto say = [&](const char* what) {
        return [&, what](uint32_t step, double loss) {
            fmt::print("{} step {} loss {:.5f} ({:.0f} s)\n", what, step, loss, seconds_since(start));
            std::fflush(stdout);
        };
    };
    local.report = say("local");
    id.report = say("id");

    if (only.empty() || only == "local") {
        const auto net = trainer::teach_local_net(local);
        write_file(out_dir / kLocalFile, synth::local_model_file(net));
        // The model is already on disk at this point. The figures are only printed, so a poor
        // result doesn't fail the run.
        const auto f = synth::list_reading_figures(net, local.seed + 7, 200);
        fmt::print("local mark network written ({:.0f} s): {} of {} lists read right, today's reader {}\n",
                   seconds_since(start), f.network_right, f.lists, f.today_right);
    }
    // Runs after the Local part because it reads that file back. Parsing the stored bytes ties the
    // exam's features and its fingerprint to the same file, and lets --only exam work without
    // teaching.
    if (only.empty() || only == "local" || only == "exam") {
        const auto bytes = read_file(out_dir / kLocalFile);
        auto net = domain::localnet::parse_local_model(bytes);
        if (!net) throw std::runtime_error(net.error().text);
        write_file(out_dir / kExamFile, trainer::make_exam(*net, bytes, local.seed));
        fmt::print("exam written ({:.0f} s)\n", seconds_since(start));
    }
    if (only.empty() || only == "id") {
        const auto net = trainer::teach_id_net(id);
        write_file(out_dir / kIdFile, synth::id_model_file(net));
        const auto f = synth::id_reading_figures(net, id.seed + 7, 1000);
        fmt::print("id reader written ({:.0f} s): {} of {} ids read surely and right\n", seconds_since(start),
                   f.right, f.rows);
    }
    // Not part of a full run: it needs to be asked for, and reads an id model that OUT_DIR already
    // holds.
    if (only == "show-ids") {
        auto net = domain::localnet::parse_id_model(read_file(out_dir / kIdFile));
        if (!net) throw std::runtime_error(net.error().text);
        for (uint64_t i = 0; i < 30; ++i) {
            // Seed 1 draws samples 1000010 to 1000039 and seed 2 starts at 2000013, so
            // neighbouring seeds show different rows.
            const auto s = synth::draw_id_sample(id.seed * 1000003 + 7 + i);
            // The true text is printed beside the one read, so misreadings stand out.
            const auto r = domain::localnet::read_id(*net, s.picture, s.x_from, s.x_to, s.centre_y, s.scale);
            fmt::print("{:8} {:8} {:.3f} scale {:.2f}\n", s.text, r.text, r.confidence, s.scale);
        }
    }
    return 0;
} catch (const std::exception& e) {
    fmt::print(stderr, "vantrel_trainer: {}\n", e.what());
    return 1;
}
