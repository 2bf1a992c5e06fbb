// The index of frame starts: bounded whatever the stream's length, a mark near every frame
// known, and the scan from header to header that stops where the stream is not whole.
#include <gtest/gtest.h>

#include "engine/modules/mpeg/FrameIndex.h"
#include "tests/engine/modules/mpeg/DecodeHarness.h"

using namespace mpeg;

using namespace mpegtest;

namespace {

// MPEG-1 Layer II, 44100 Hz, 32 kbit/s: 104 bytes.
constexpr uint32_t Word = 0xFFFD1000u;

TEST(FrameIndex, StaysBoundedWithAMarkNearEveryFrame) {
  FrameIndex index;
  // Ten million frames, more than a hundred hours, some of them lost in damage.
  constexpr uint32_t frames = 10'000'000;
  int64_t start = 0;
  for (uint32_t n = 0; n < frames; n += n % 1000 == 999 ? 3 : 1) {
    index.Add({n, Word, start});
    // Frames already known change nothing.
    if (n % 100'000 == 0) index.Add({n / 2, Word, start / 2});
    start += 104;
  }
  EXPECT_LE(index.Marks(), FrameIndex::MaxMarks);
  EXPECT_EQ(index.Furthest().Number, frames - 1);
  const uint32_t stride = index.Stride();
  EXPECT_LE(stride, 2 * frames / FrameIndex::MaxMarks);
  for (uint32_t n : {0u, 1u, 999u, 1000u, 1002u, 4'567'890u, frames - 1}) {
    SCOPED_TRACE(n);
    const IndexedFrame& mark = index.MarkAtOrBefore(n);
    EXPECT_LE(mark.Number, n);
    EXPECT_LT(n - mark.Number, 2 * stride);
  }
  index.Clear();
  EXPECT_TRUE(index.Empty());
}

TEST(FrameIndex, ScanStepsFromHeaderToHeaderAndStopsWhereTheStreamIsNotWhole) {
  std::vector<uint8_t> frame = HeaderBytes(3, 2, 1, 0);
  frame.resize(104, 0);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 3; ++i) bytes.insert(bytes.end(), frame.begin(), frame.end());
  // A padded frame (105 bytes), then damage where the fourth frame should begin.
  std::vector<uint8_t> padded = HeaderBytes(3, 2, 1, 0, 1);
  padded.resize(105, 0);
  bytes.insert(bytes.end(), padded.begin(), padded.end());
  bytes.insert(bytes.end(), 50, 0x55);
  MemoryStream memory;
  memory.Bytes = bytes;
  StreamInput input;
  QVByteBool canSetPosition = 1;
  input.Open(memory.Source(), &canSetPosition);

  IndexedFrame frame0{0, Word, 0};
  IndexedFrame next;
  const auto end = static_cast<int64_t>(bytes.size());
  ASSERT_EQ(FrameIndex::NextInPlace(input, frame0, Word, end, 1792, next), FrameIndex::Step::Next);
  EXPECT_EQ(next.Number, 1u);
  EXPECT_EQ(next.Start, 104);
  IndexedFrame frame3{3, Word | 0x200u, 312};
  EXPECT_EQ(FrameIndex::NextInPlace(input, frame3, Word, end, 1792, next), FrameIndex::Step::Break);
  // A header of another layer is no frame of this stream.
  EXPECT_EQ(FrameIndex::NextInPlace(input, frame0, 0xFFFB1000u, end, 1792, next),
            FrameIndex::Step::Break);
  // The sound ends behind the padded frame.
  EXPECT_EQ(FrameIndex::NextInPlace(input, frame3, Word, 417 + 3, 1792, next),
            FrameIndex::Step::End);
  memory.FailReads = true;
  EXPECT_EQ(FrameIndex::NextInPlace(input, frame0, Word, end, 1792, next),
            FrameIndex::Step::Failed);
}

}  // namespace
