// Every input that ever found a fault in a fuzz target, replayed exactly as the fuzzer ran it,
// and the targets themselves: they pass on the generated data and catch what they must.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "shell/globals.h"
#include "targets.h"
#include "workspace.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Each input of every target folder below `root`; the number of inputs run.
int ReplayAll(const fs::path& root) {
    fuzz::Prepare(VORNA_GAME_DIR);
    int count = 0;
    for (const fuzz::Target& target : fuzz::Targets()) {
        const fs::path folder = root / target.name;
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string input = Slurp(entry.path());
            EXPECT_EQ(target.run(reinterpret_cast<const uint8_t*>(input.data()), input.size()), "")
                << target.name << " input " << entry.path().filename();
            ++count;
        }
    }
    return count;
}

TEST(FuzzReplay, EveryKeptFindingRunsClean) {
    ReplayAll(VORNA_FUZZ_REGRESSIONS);
}

TEST(FuzzReplay, EveryTargetPassesOnItsSeeds) {
    const fs::path seeds =
        fs::temp_directory_path() / ("vorna-seeds-" + std::to_string(::getpid()));
    fuzz::WriteSeeds(VORNA_GAME_DIR, seeds.string());
    for (const fuzz::Target& target : fuzz::Targets()) {
        EXPECT_FALSE(fs::is_empty(seeds / target.name)) << target.name;
    }
    // Eleven made from the data set, and the kept replays.
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(VORNA_KEPT_REPLAYS)) {
        kept += entry.path().extension() == ".vrp";
    }
    EXPECT_EQ(ReplayAll(seeds), 11 + kept);
    fs::remove_all(seeds);
}

TEST(FuzzReplay, PartsComeBackFromOneInput) {
    const std::string packed = fuzz::Pack({"abc", "", std::string(300, 'x'), "rest"});
    const auto parts =
        fuzz::Unpack(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), 4);
    EXPECT_EQ(parts, (std::vector<std::string>{"abc", "", std::string(300, 'x'), "rest"}));
    // A length running past the end takes what is there; the parts after it stay empty.
    const uint8_t cut[] = {0xFF, 0x00, 'a', 'b'};
    EXPECT_EQ(fuzz::Unpack(cut, sizeof cut, 3), (std::vector<std::string>{"ab", "", ""}));
}

TEST(FuzzReplay, OnlyReportableErrorsPass) {
    fuzz::Prepare(VORNA_GAME_DIR);
    EXPECT_EQ(fuzz::Verdict([] { RaiseError(kInputPastEnd); }), "");
    EXPECT_NE(fuzz::Verdict([] { RaiseError(99); }), "");
    EXPECT_NE(fuzz::Verdict([] { throw std::bad_alloc(); }), "");
    EXPECT_NE(fuzz::Verdict([] { fuzz::Fail("wrong"); }), "");
    EXPECT_NE(fuzz::MustWork([] { RaiseError(kInputPastEnd); }), "");
    // A reader that refuses its file is fine, but nothing it read may be used.
    bool read = true;
    EXPECT_EQ(fuzz::Verdict([] { RaiseError(kInputPastEnd); }, read), "");
    EXPECT_FALSE(read);
    EXPECT_EQ(fuzz::Verdict([] {}, read), "");
    EXPECT_TRUE(read);
}

TEST(FuzzReplay, ABrokenWallIsFound) {
    fuzz::Prepare(VORNA_GAME_DIR);
    fuzz::BeginRun(60);
    Board(12, 7) = 0;
    EXPECT_NE(fuzz::Verdict([] { fuzz::CheckWell(); }), "");
}

}  // namespace
