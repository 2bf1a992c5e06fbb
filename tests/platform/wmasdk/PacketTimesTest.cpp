// The times packets are placed by: a packet's own time where the packet before or after it
// bears it out, otherwise right after the packet before it (or dropped when behind), so that
// no damaged time or lost packet moves another packet, the first included.
#include "platform/wmasdk/PacketTimes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"

namespace {

// Times in ms, the stream's time base here; packets of 46 ms, rounded as a file's times are.
const StreamTime Ms{1, 1000, 0};

// A packet as the file gives it: its stored start time and its length, both in ms.
struct Packet {
  int64_t pts;
  int64_t duration = 46;
};

// Marks a packet that Decide rejects in placedAt.
constexpr std::nullopt_t Dropped = std::nullopt;

// afterSeek starts timing with StartAnywhere instead of StartAtOrigin. latestMs goes to Open, and
// with 0, as the last case shows, every packet keeps the time it was read with.
struct Case {
  const char* name;
  std::vector<Packet> packets;
  std::vector<std::optional<int64_t>> placedAt;
  bool afterSeek = false;
  int64_t latestMs = 2000;
};

// A worked case: in "a time too late", 1116 lies between 46 and 139. Neither neighbour bears it
// out, since 139 is not 1116 + 46, so it is placed right after 46, at 92, and 139 keeps its own
// time.
const Case Cases[] = {
    {"packets in order keep their own times",
     {{0}, {46}, {92}, {139}, {185}},
     {0, 46, 92, 139, 185}},
    {"a lost first packet is a gap: the stream starts at the origin",
     {{46}, {92}, {139}},
     {46, 92, 139}},
    {"a damaged first time follows the origin", {{1024}, {46}, {92}}, {0, 46, 92}},
    {"a time too late moves no later packet",
     {{0}, {46}, {1116}, {139}, {185}},
     {0, 46, 92, 139, 185}},
    {"a time off by half a packet follows the packet before",
     {{0, 64}, {64, 64}, {160, 64}, {192, 64}},
     {0, 64, 128, 192}},
    {"a time too early follows the packet before", {{0}, {46}, {28}, {139}}, {0, 46, 92, 139}},
    {"a time past the bound follows the packet before", {{0}, {50000}, {92}}, {0, 46, 92}},
    {"a gap the next packet bears out is kept", {{0}, {46}, {185}, {232}}, {0, 46, 185, 232}},
    {"the packets a gap ends at, read twice, are given once",
     {{0}, {46}, {185}, {185}, {232}},
     {0, 46, 185, Dropped, 232}},
    {"packets read again after damage are given once",
     {{0}, {46}, {92}, {46}, {92}, {139}},
     {0, 46, 92, Dropped, Dropped, 139}},
    {"a packet read again at the end of the data is dropped",
     {{0}, {46}, {92}, {92}},
     {0, 46, 92, Dropped}},
    {"a last packet whose time nothing bears out follows the one before",
     {{0}, {46}, {185}},
     {0, 46, 92}},
    {"durations a packet's size estimates badly leave times off by less than half as read",
     {{0, 40}, {46, 40}, {92, 40}, {139, 40}},
     {0, 46, 92, 139}},
    {"after a seek the first time is taken as it is",
     {{3000}, {3046}, {5000}, {3139}},
     {3000, 3046, 3092, 3139},
     true,
     10000},
    {"with no time believed every time stays as read",
     {{0}, {5000}, {92}},
     {0, 5000, 92},
     false,
     0},
};

class Timing : public testing::TestWithParam<Case> {};

// Each packet is decided with the next packet's time as look-ahead, if there is one. Decide
// rewrites pts in place, and the rewritten value is what gets recorded on Place.
TEST_P(Timing, PlacesEachPacketWhereTheOthersBearItOut) {
  const Case& c = GetParam();
  ASSERT_EQ(c.packets.size(), c.placedAt.size());
  PacketTimes times;
  times.Open(c.latestMs);
  // After a seek the first time stands as read. Otherwise timing is anchored at the origin of the
  // Ms time base.
  if (c.afterSeek)
    times.StartAnywhere();
  else
    times.StartAtOrigin(Ms);
  std::vector<std::optional<int64_t>> placed;
  for (size_t i = 0; i < c.packets.size(); ++i) {
    std::optional<int64_t> next;
    // The last packet has no look-ahead, so next stays empty.
    if (i + 1 < c.packets.size()) next = c.packets[i + 1].pts;
    int64_t pts = c.packets[i].pts;
    if (times.Decide(pts, c.packets[i].duration, next, Ms) == PacketTimes::Verdict::Place)
      placed.push_back(pts);
    else
      placed.push_back(Dropped);
  }
  EXPECT_EQ(placed, c.placedAt);
}

INSTANTIATE_TEST_SUITE_P(PacketTimes, Timing, testing::ValuesIn(Cases),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace
