// The decoder core's PCM of every committed MPEG fixture, with each kernel table the processor
// runs (the others reported as skipped) at both rates, is the PCM recorded in
// tests/fixtures/pcm-hashes.txt, to the sample: a change that moves one sample of one stream
// fails here, and so does a stream added to the fixtures
// without its hashes. The listing is made by this test when BRASSEL_WRITE_PCM_HASHES names
// the file to write (see the head of the listing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/modules/mpeg/PcmHash.h"
#include "tests/support/CaseName.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;

const char* const kListing = "pcm-hashes.txt";
const char* const kRates[] = {"full", "half"};

// One line of the listing: a stream at one rate.
struct Recorded {
  std::string stream;  // inside tests/fixtures
  int level = 0;
  mpegtest::HashedRun run;
};

std::vector<Recorded> ReadListing() {
  std::vector<Recorded> lines;
  std::istringstream text(ReadText(FixturePath(kListing)));
  for (std::string line; std::getline(text, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Recorded r;
    std::string hash, rate;
    fields >> hash >> r.run.Samples >> r.run.Failure >> rate >> r.stream;
    r.run.Hash = std::stoull(hash, nullptr, 16);
    r.level = rate == kRates[1] ? 1 : 0;
    lines.push_back(r);
  }
  return lines;
}

// Every stream the decoder reads under tests/fixtures, by its path there, in order.
std::vector<std::string> FixtureStreams() {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(BRASSEL_FIXTURES_DIR))
    if (entry.is_regular_file() && mpegtest::IsMpegStream(entry.path()))
      found.push_back(fs::relative(entry.path(), BRASSEL_FIXTURES_DIR).generic_string());
  std::sort(found.begin(), found.end());
  return found;
}

std::string Line(const std::string& stream, int level, const mpegtest::HashedRun& run) {
  char text[64];
  std::snprintf(text, sizeof text, "%016" PRIx64 " %10zu %3d %s ", run.Hash, run.Samples,
                run.Failure, kRates[level]);
  return text + stream;
}

// A stream with one kernel table.
using StreamAndTable = std::tuple<std::string, mpegtest::KernelTable>;

class FixturePcm : public testing::TestWithParam<StreamAndTable> {};

TEST_P(FixturePcm, EachKernelTableGivesTheRecordedSamples) {
  const std::string& stream = std::get<0>(GetParam());
  const mpegtest::KernelTable& table = std::get<1>(GetParam());
  if (!mpeg::ProcessorRuns(table.Forms))
    GTEST_SKIP() << "this processor does not run the " << table.Name << " kernels";
  const std::vector<Recorded> listing = ReadListing();
  for (const int level : {0, 1}) {
    const auto recorded = std::find_if(listing.begin(), listing.end(), [&](const Recorded& r) {
      return r.stream == stream && r.level == level;
    });
    ASSERT_NE(recorded, listing.end()) << stream << " " << kRates[level] << " is not in "
                                       << kListing;
    const mpegtest::HashedRun run =
        mpegtest::HashRun(FixturePath(stream).string(), table.Forms, level);
    EXPECT_EQ(Line(stream, level, run), Line(stream, level, recorded->run));
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixturePcm,
                         testing::Combine(testing::ValuesIn(FixtureStreams()),
                                          testing::ValuesIn(mpegtest::KernelTables)),
                         [](const testing::TestParamInfo<StreamAndTable>& info) {
                           return CaseName(std::get<0>(info.param) + "_" +
                                           std::get<1>(info.param).Name);
                         });

// The listing names every stream there is, once at each rate, and no other.
TEST(FixturePcmListing, NamesEveryStreamOfTheFixtures) {
  std::vector<std::string> listed;
  for (const Recorded& r : ReadListing()) listed.push_back(r.stream + " " + kRates[r.level]);
  std::vector<std::string> expected;
  for (const std::string& stream : FixtureStreams())
    for (const char* rate : kRates) expected.push_back(stream + " " + rate);
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

// With BRASSEL_WRITE_PCM_HASHES set to a file name, writes the listing there, from the SSE2
// kernels (the test above checks the others against it).
TEST(FixturePcmListing, WrittenOnRequest) {
  const char* target = std::getenv("BRASSEL_WRITE_PCM_HASHES");
  if (target == nullptr) GTEST_SKIP() << "BRASSEL_WRITE_PCM_HASHES names no file";
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << "# The decoder's PCM of every MPEG fixture, at the full rate and at half of it: the hash\n"
         "# (64-bit FNV-1a of the 16-bit samples), the sample count, the code of the failure that\n"
         "# ended the run (-1: none), the rate and the stream. Every kernel table gives these.\n"
         "# Made with: BRASSEL_WRITE_PCM_HASHES=$PWD/tests/fixtures/pcm-hashes.txt \\\n"
         "#   build/tests/engine/modules/mpeg/FixturePcmTest --gtest_filter='*WrittenOnRequest'\n";
  for (const std::string& stream : FixtureStreams())
    for (const int level : {0, 1})
      out << Line(stream, level,
                  mpegtest::HashRun(FixturePath(stream).string(), mpeg::KernelForms::Sse2, level))
          << "\n";
  ASSERT_TRUE(out.good()) << target;
}

}  // namespace
