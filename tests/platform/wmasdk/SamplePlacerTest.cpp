// The placing of decoded samples by their times: frames in order follow each other, a lost
// frame becomes silence of its length in bounded blocks, a time past the header's is damage
// and no gap, the output stops at the bound, the loss inside the last packet is filled up to
// the declared end, and a seek counts from the packet it reaches.
#include "platform/wmasdk/SamplePlacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

// Times in ms (the stream's time base here), 8000 samples a second: a frame of 1024 samples
// lasts 128 ms.
constexpr uint32_t Rate = 8000;
// Passed to Fed, Place and PlaceLostEnd, so every pts and duration in the events below is read in
// milliseconds with a time base of 1/1000.
const StreamTime Ms{1, 1000, 0};

struct Event {
  // Each kind maps to one call on the placer in the test loop: Feed to Fed, Frame to Place, Rest
  // to PlaceNext, LostEnd to PlaceLostEnd, Seek to Seek.
  enum Kind { Feed, Frame, Rest, LostEnd, Seek } kind;
  int64_t pts = 0;
  int64_t amount = 0;     // a packet's duration, a frame's samples, a seek's target
  int64_t heldBack = 0;   // of a frame
  bool afterEnd = false;  // of a frame
};

Event FeedAt(int64_t pts, int64_t duration) { return {Event::Feed, pts, duration}; }
// The default of 1024 samples lasts 128 ms at 8000 samples a second, so frames at 0, 128, 256
// follow each other with no gap.
Event FrameAt(int64_t pts, int64_t samples = 1024, int64_t heldBack = 0) {
  return {Event::Frame, pts, samples, heldBack};
}
// With no pts and afterEnd set, the placer has only the packets fed before to place this frame by.
Event FrameAfterEnd(int64_t samples = 1024) {
  return {Event::Frame, AV_NOPTS_VALUE, samples, 0, true};
}
// Given through PlaceNext, which takes no time, so the samples go straight after what was placed
// last.
Event RestOf(int64_t samples) { return {Event::Rest, 0, samples}; }
Event EndOfData() { return {Event::LostEnd}; }
Event SeekTo(int64_t ms) { return {Event::Seek, 0, ms}; }

// A block given: its start, its samples, and which placed block it holds (1 the first, 0
// silence).
struct Block {
  uint32_t ms;
  size_t samples;
  // The byte value that fills every byte of the block; the loop numbers placed blocks from 1, so 0
  // can only come from silence the placer made.
  int source;
  bool operator==(const Block&) const = default;
};

// Lets gtest print the expected and given blocks readably when the comparison fails.
std::ostream& operator<<(std::ostream& out, const Block& block) {
  return out << "{" << block.ms << " ms, " << block.samples << ", "
             << (block.source == 0 ? std::string("silence") : std::to_string(block.source)) << "}";
}

struct Case {
  const char* name;
  SamplePlacer::Limits limits;
  std::vector<Event> events;
  std::vector<Block> blocks;
  bool pastBound = false;  // the output ends at the bound after those blocks
};

// A declared end of -1 is the "no declared end" case below; packetSamples defaults to 0 and
// channels to mono.
SamplePlacer::Limits Limits(int64_t latestMs, int64_t declaredEndMs = -1,
                            uint64_t packetSamples = 0, uint32_t channels = 1) {
  SamplePlacer::Limits limits;
  limits.sampleRate = Rate;
  limits.channels = channels;
  limits.latestMs = latestMs;
  limits.declaredEndMs = declaredEndMs;
  limits.packetSamples = packetSamples;
  return limits;
}

// Worked numbers: in the lost-frame case the gap is 384 - 128 = 256 ms = 2048 samples, given as
// two silent blocks of 1024; in the seek case the frame at 384 covers 384 to 512, the 116 ms
// before 500 are dropped, and the 12 ms left are 96 samples.
const Case Cases[] = {
    {"frames in order follow each other",
     Limits(2000),
     {FrameAt(0), FrameAt(128), FrameAt(256)},
     {{0, 1024, 1}, {128, 1024, 2}, {256, 1024, 3}}},
    {"a lost frame becomes silence of its length",
     Limits(2000),
     {FrameAt(0), FrameAt(384)},
     {{0, 1024, 1}, {128, 1024, 0}, {256, 1024, 0}, {384, 1024, 2}}},
    {"stereo silence has both channels",
     Limits(2000, -1, 0, 2),
     {FrameAt(0), FrameAt(256)},
     {{0, 1024, 1}, {128, 1024, 0}, {256, 1024, 2}}},
    {"less than half a frame off is the rounding of the times",
     Limits(2000),
     {FrameAt(0), FrameAt(188)},
     {{0, 1024, 1}, {128, 1024, 2}}},
    {"silence of short frames comes in blocks of the smallest size",
     Limits(2000),
     {FrameAt(0, 128), FrameAt(80, 128)},
     {{0, 128, 1}, {16, 256, 0}, {48, 256, 0}, {80, 128, 2}}},
    {"a frame's time past the header's is damage, not a gap",
     Limits(2000),
     {FrameAt(0), FrameAt(50000)},
     {{0, 1024, 1}, {128, 1024, 2}}},
    {"with no time believed frames follow each other",
     Limits(0),
     {FrameAt(0), FrameAt(384)},
     {{0, 1024, 1}, {128, 1024, 2}}},
    {"frames are placed behind the decoder's delay",
     Limits(2000),
     {FrameAt(256, 1024, 256), FrameAt(640, 1024, 256)},
     {{0, 1024, 1}, {128, 1024, 0}, {256, 1024, 0}, {384, 1024, 2}}},
    {"a gap that runs past the bound ends the output",
     Limits(1000),
     {FrameAt(0), FrameAt(990)},
     {{0, 1024, 1},
      {128, 1024, 0},
      {256, 1024, 0},
      {384, 1024, 0},
      {512, 1024, 0},
      {640, 1024, 0},
      {768, 1024, 0}},
     true},
    {"frames past the bound end the output",
     Limits(300),
     {FrameAt(0), FrameAt(128), FrameAt(256)},
     {{0, 1024, 1}, {128, 1024, 2}},
     true},
    {"a loss inside the last packet is silence up to the declared end",
     Limits(2000, 1000, 4096),
     {FeedAt(0, 512), FrameAt(0), FrameAt(128), FrameAt(256), FrameAt(384), RestOf(0), EndOfData()},
     {{0, 1024, 1},
      {128, 1024, 2},
      {256, 1024, 3},
      {384, 1024, 4},
      {512, 1024, 0},
      {640, 1024, 0},
      {768, 1024, 0},
      {896, 1024, 0}}},
    {"a loss at the end longer than a packet is a header that does not fit the data",
     Limits(2000, 1000, 2048),
     {FeedAt(0, 512), FrameAt(0), FrameAt(128), FrameAt(256), FrameAt(384), EndOfData()},
     {{0, 1024, 1}, {128, 1024, 2}, {256, 1024, 3}, {384, 1024, 4}}},
    {"no declared end, no silence at the end",
     Limits(2000, -1, 4096),
     {FeedAt(0, 512), FrameAt(0), FrameAt(128), FrameAt(256), FrameAt(384), EndOfData()},
     {{0, 1024, 1}, {128, 1024, 2}, {256, 1024, 3}, {384, 1024, 4}}},
    {"a frame given after the end of the data follows the last packet fed",
     Limits(2000),
     {FeedAt(0, 128), FrameAt(0), FeedAt(384, 128), FrameAfterEnd()},
     {{0, 1024, 1}, {128, 1024, 0}, {256, 1024, 0}, {384, 1024, 0}, {512, 1024, 2}}},
    {"a seek drops what lies before its target and counts from the packet it reaches",
     Limits(2000),
     {FrameAt(0), SeekTo(500), FeedAt(384, 128), FrameAt(384), FrameAt(512)},
     {{0, 1024, 1}, {500, 96, 2}, {512, 1024, 3}}},
};

class Placing : public testing::TestWithParam<Case> {};

TEST_P(Placing, GivesTheBlocksAtTheirPlaces) {
  const Case& c = GetParam();
  SamplePlacer placer;
  placer.Open(c.limits);
  // Two bytes per sample per channel, so a stereo block of 1024 samples is 4096 bytes.
  const size_t frameBytes = c.limits.channels * 2;
  std::vector<Block> given;
  bool pastBound = false;
  int placed = 0;
  // Once Take reports PastBound, no later event is given to the placer.
  for (size_t i = 0; i < c.events.size() && !pastBound; ++i) {
    const Event& event = c.events[i];
    // The same vector carries a frame into the placer and, in the loop below, each block back out
    // of Take.
    std::vector<uint8_t> block;
    switch (event.kind) {
      case Event::Feed: placer.Fed(event.pts, event.amount, Ms); break;
      case Event::Frame:
        // Fills the frame with its own number, so the blocks taken out can be traced to their
        // source frame.
        block.assign(static_cast<size_t>(event.amount) * frameBytes,
                     static_cast<uint8_t>(++placed));
        placer.Place(block, event.amount, {event.pts, event.heldBack, event.afterEnd}, Ms);
        break;
      case Event::Rest:
        block.assign(static_cast<size_t>(event.amount) * frameBytes,
                     static_cast<uint8_t>(++placed));
        placer.PlaceNext(block);
        break;
      case Event::LostEnd: placer.PlaceLostEnd(Ms); break;
      case Event::Seek: placer.Seek(static_cast<uint32_t>(event.amount)); break;
    }
    // Drains every block the last event made ready, so the blocks come out in the order the events
    // caused them.
    for (;;) {
      uint32_t ms = 0;
      const SamplePlacer::Taken taken = placer.Take(block, ms);
      if (taken == SamplePlacer::Taken::Nothing) break;
      if (taken == SamplePlacer::Taken::PastBound) {
        pastBound = true;
        break;
      }
      // An empty block or one that is not a whole number of sample frames would make the samples
      // count below wrong.
      ASSERT_FALSE(block.empty());
      ASSERT_EQ(block.size() % frameBytes, 0u);
      // Every byte of a block is its source's.
      EXPECT_EQ(std::count(block.begin(), block.end(), block[0]),
                static_cast<ptrdiff_t>(block.size()));
      // The sample count is block bytes over frameBytes; block[0] gives the source, 0 for silence.
      given.push_back({ms, block.size() / frameBytes, block[0]});
    }
  }
  EXPECT_EQ(given, c.blocks);
  EXPECT_EQ(pastBound, c.pastBound);
  // DeliveredAny must be true exactly when at least one block was taken.
  EXPECT_EQ(placer.DeliveredAny(), !c.blocks.empty());
}

// CaseName turns each description into a name gtest accepts.
INSTANTIATE_TEST_SUITE_P(SamplePlacer, Placing, testing::ValuesIn(Cases),
                         [](const auto& info) { return CaseName(info.param.name); });

}  // namespace
