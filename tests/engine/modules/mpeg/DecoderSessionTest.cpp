// A decode to the end through the session: where it ends (the end of the input, the first frame
// past the end frame, a stop between two steps) and that a refused header does not end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/engine/modules/mpeg/DecodeHarness.h"

using namespace mpeg;

using namespace mpegtest;

namespace {

// The frames of a clean stream, counted by the reader alone.
int FramesIn(const InputSource& source) {
  MpegStream stream;
  QVByteBool canSetPosition = 1;
  stream.Open(source, &canSetPosition);
  int frames = 0;
  while (stream.ReadFrame() == FrameRead) ++frames;
  return frames;
}

struct Decoded {
  DecodeEnd End;
  std::vector<uint32_t> Frames;  // the numbers of the frames decoded, in order
  std::vector<StepOutcome> Between;
  size_t Samples = 0;  // both channels, the block's rest included
};

// `between` also decides whether to go on; by default the run goes on to its end.
Decoded DecodeToEnd(const InputSource& source, FrameRange range, const BetweenSteps& between = {}) {
  MpegStream stream;
  MpegDecoder decoder;
  PcmBlock pcm;
  DecoderSession session(stream, decoder, pcm);
  PcmCollector collector;
  Decoded run;
  EXPECT_EQ(session.Open(source, {}, &PcmCollector::Sink, &collector), FrameRead);
  run.End = session.DecodeToEnd(range, [&](const StepResult& step, FrameRange& next) {
    run.Between.push_back(step.Outcome);
    if (step.Outcome == StepOutcome::Decoded) run.Frames.push_back(step.Frame);
    return between ? between(step, next) : true;
  });
  pcm.Flush();
  run.Samples = collector.Samples.size();
  return run;
}

std::vector<uint32_t> Numbers(uint32_t from, uint32_t to) {
  std::vector<uint32_t> numbers;
  for (uint32_t n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

TEST(DecodeToEnd, EndsAtTheEndOfTheInputOrPastTheEndFrame) {
  const InputSource source = FileSource(VectorPath("l2-fl10.bit"));
  const int frames = FramesIn(source);
  ASSERT_GT(frames, 10);
  const uint32_t last = static_cast<uint32_t>(frames) - 1;
  struct Case {
    const char* Name;
    FrameRange Range;
    StepOutcome End;
    uint32_t First, Last;  // of the frames decoded
    uint32_t Read;         // the number of the frame that ended the run (0: the input ended)
  };
  const Case cases[] = {
      {"whole stream", {}, StepOutcome::EndOfInput, 0, last, 0},
      {"end frame", {0, 4}, StepOutcome::PastEnd, 0, 4, 5},
      {"start and end frame", {3, 6}, StepOutcome::PastEnd, 3, 6, 7},
      {"one frame", {5, 5}, StepOutcome::PastEnd, 5, 5, 6},
      {"end frame the last frame", {0, last}, StepOutcome::EndOfInput, 0, last, 0},
  };
  for (const Case& c : cases) {
    const Decoded run = DecodeToEnd(source, c.Range);
    EXPECT_FALSE(run.End.Stopped) << c.Name;
    EXPECT_EQ(run.End.Last.Outcome, c.End) << c.Name;
    EXPECT_EQ(run.End.Last.Frame, c.Read) << c.Name;
    EXPECT_EQ(run.Frames, Numbers(c.First, c.Last)) << c.Name;
    EXPECT_EQ(run.Samples, run.Frames.size() * 1152 * 2) << c.Name;
  }
}

TEST(DecodeToEnd, StopsWhereTheCallerSaysAndTakesTheEndFrameItMoves) {
  const InputSource source = FileSource(VectorPath("l2-fl10.bit"));
  // Stopped after the third frame: nothing more is read or decoded.
  const Decoded stopped =
      DecodeToEnd(source, {}, [](const StepResult& step, FrameRange&) { return step.Frame < 2; });
  EXPECT_TRUE(stopped.End.Stopped);
  EXPECT_EQ(stopped.End.Last.Frame, 2u);
  EXPECT_EQ(stopped.Frames, Numbers(0, 2));
  EXPECT_EQ(stopped.Samples, 3u * 1152 * 2);

  // The end frame moved during the run, as a host's new limits move it.
  const Decoded moved = DecodeToEnd(source, {}, [](const StepResult& step, FrameRange& next) {
    if (step.Frame == 1) next.EndFrame = 4;
    return true;
  });
  EXPECT_FALSE(moved.End.Stopped);
  EXPECT_EQ(moved.End.Last.Outcome, StepOutcome::PastEnd);
  EXPECT_EQ(moved.Frames, Numbers(0, 4));
}

// A free-format header inside the stream is refused; the run reads past it to the end, the lost
// frame counted, so every later frame stays in place.
TEST(DecodeToEnd, GoesOnPastARefusedHeader) {
  const InputSource clean = FileSource(FixturePath("damaged/m1_clean.mp3").string());
  const InputSource damaged = FileSource(FixturePath("damaged/m1_free_format.mp3").string());
  const int frames = FramesIn(clean);
  const Decoded run = DecodeToEnd(damaged, {});
  EXPECT_FALSE(run.End.Stopped);
  EXPECT_EQ(run.End.Last.Outcome, StepOutcome::EndOfInput);
  EXPECT_EQ(std::count(run.Between.begin(), run.Between.end(), StepOutcome::Refused), 1);
  ASSERT_FALSE(run.Frames.empty());
  EXPECT_EQ(run.Frames.back(), static_cast<uint32_t>(frames) - 1);
  EXPECT_EQ(run.Samples, static_cast<size_t>(frames) * 1152 * 2);
}

}  // namespace

namespace {

// 192 kbit/s Layer II at 32 kHz: 49 frames of 864 bytes, no padding. Frames 10 to 29 written
// over with zeros.
constexpr int kFrameBytes = 864;
constexpr int kFrameSamples = 1152 * 2;

std::vector<uint8_t> WrittenOver() {
  std::vector<uint8_t> bytes = ReadBytes(VectorPath("l2-fl10.bit"));
  EXPECT_EQ(bytes.size(), 49u * kFrameBytes);
  std::fill(bytes.begin() + 10 * kFrameBytes, bytes.begin() + 30 * kFrameBytes, 0);
  return bytes;
}

struct Stepping {
  MemoryStream Memory;
  MpegStream Stream;
  MpegDecoder Decoder;
  PcmBlock Pcm;
  DecoderSession Session{Stream, Decoder, Pcm};
  PcmCollector Collector;
  explicit Stepping(std::vector<uint8_t> bytes) {
    Memory.Bytes = std::move(bytes);
    EXPECT_EQ(Session.Open(Memory.Source(), {}, &PcmCollector::Sink, &Collector), FrameRead);
  }
  // Samples made so far, the block's rest included.
  size_t Samples() const { return Collector.Samples.size() + static_cast<size_t>(Pcm.PcmFill) / 2; }
};

}  // namespace

// The frames lost in a gap come one a step, each a frame's worth of silence numbered in turn,
// so that whoever steps looks at its requests between any two of them.
TEST(DecodeToEnd, LostFramesComeOneAStep) {
  Stepping run(WrittenOver());
  for (uint32_t frame = 0; frame < 49; ++frame) {
    SCOPED_TRACE(frame);
    const size_t before = run.Samples();
    const StepResult step = run.Session.Step();
    ASSERT_EQ(step.Outcome, StepOutcome::Decoded);
    EXPECT_EQ(step.Frame, frame);
    EXPECT_EQ(run.Samples() - before, static_cast<size_t>(kFrameSamples));
  }
  EXPECT_EQ(run.Session.Step().Outcome, StepOutcome::EndOfInput);
}

// A seek in the middle of a gap's silence leaves the rest of it: from the frame reached on, the
// run is the undamaged stream's after the same seek. A new start there begins at frame 0 and
// meets the gap afresh.
TEST(DecodeToEnd, ASeekOrAStartInsideAGapLeavesItsSilence) {
  {
    Stepping run(WrittenOver());
    while (run.Session.Step().Frame < 15) {
    }
    ASSERT_EQ(run.Session.Start([](const FrameHeader&) { return DecoderSettings{}; },
                                &PcmCollector::Sink, &run.Collector),
              FrameRead);
    std::vector<uint32_t> frames;
    run.Session.DecodeToEnd({}, [&](const StepResult& step, FrameRange&) {
      frames.push_back(step.Frame);
      return true;
    });
    EXPECT_EQ(frames, Numbers(0, 48));
  }
  const auto seekAt15To40 = [](std::vector<uint8_t> bytes) {
    Stepping run(std::move(bytes));
    while (run.Session.Step().Frame < 15) {
    }
    EXPECT_TRUE(run.Session.SeekToFrame(40));
    Decoded tail;
    tail.End = run.Session.DecodeToEnd({}, [&](const StepResult& step, FrameRange&) {
      tail.Frames.push_back(step.Frame);
      return true;
    });
    run.Pcm.Flush();
    std::vector<int16_t> samples = std::move(run.Collector.Samples);
    return std::make_pair(tail.Frames, samples);
  };
  const auto clean = seekAt15To40(ReadBytes(VectorPath("l2-fl10.bit")));
  const auto damaged = seekAt15To40(WrittenOver());
  EXPECT_EQ(damaged.first, Numbers(40, 48));
  ASSERT_EQ(damaged.second.size(), clean.second.size());
  // The first frame behind the seek still carries the synthesis history from before it.
  const size_t settled = damaged.second.size() - 7 * kFrameSamples;
  EXPECT_TRUE(std::equal(damaged.second.begin() + static_cast<ptrdiff_t>(settled),
                         damaged.second.end(),
                         clean.second.begin() + static_cast<ptrdiff_t>(settled)));
}
