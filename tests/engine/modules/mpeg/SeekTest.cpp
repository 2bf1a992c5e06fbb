// Seeks through teskdec.dll in every kind of MPEG stream: Layers I, II and III from 8 to
// 48 kHz, constant bit rates, lame's variable and average bit rates with the encoder's header
// frame and without it (as lame -t writes them), twolame's variable bit rate
// (tests/fixtures/seek/make-fixtures.sh makes the streams the other fixtures lack). Each seek
// is made while the run is paused in its first frame, with blocks shorter than a frame, so that
// the block holds samples of that frame when the seek comes. QVSetPos(t) lands on the frame
// that holds t, QVGetPos is that frame's time, and what the host's output receives after
// QVSetPos has returned is the whole decode's samples from that frame's first sample to the
// end: the frames before it that its decoding depends on (the synthesis history, the Layer III
// overlap and bit reservoir) are decoded for it unheard, and nothing decoded before the seek
// follows it. A seek to 0 returns to frame 0, one to the last frame plays that frame, and one
// beyond the last frame is refused with "Input stream failure" and changes nothing.
#include <cmath>

#include "tests/engine/modules/mpeg/ModuleHost.h"

namespace {

namespace fs = std::filesystem;

struct SeekCase {
  const char* Name;
  const char* Fixture;
  bool DropHeaderFrame;  // lame's "Xing" frame left out, as lame -t writes the stream
  int32_t Rate;
  int32_t FrameSamples;
};

const SeekCase Cases[] = {
    {"layer1_32k", "conformance/l1-fl1.bit", false, 32000, 384},
    {"layer1_48k", "conformance/l1-fl3.bit", false, 48000, 384},
    {"layer2_44k", "conformance/l2-fl11.bit", false, 44100, 1152},
    {"layer2_32k", "conformance/l2-fl10.bit", false, 32000, 1152},
    {"layer2_48k_twolame_vbr", "seek/l2_vbr_48k.mp2", false, 48000, 1152},
    {"layer2_22k_twolame_vbr", "seek/l2_vbr_22k.mp2", false, 22050, 1152},
    {"layer3_44k", "layer3/m1_44k_stereo.mp3", false, 44100, 1152},
    {"layer3_24k", "layer3/m2_24k_stereo.mp3", false, 24000, 576},
    {"layer3_8k_mono", "layer3/m25_8k_mono.mp3", false, 8000, 576},
    {"lame_v0_48k", "seek/l3_v0_48k.mp3", false, 48000, 1152},
    {"lame_v0_48k_without_table", "seek/l3_v0_48k.mp3", true, 48000, 1152},
    {"lame_v2_44k", "layer3/m1_44k_vbr.mp3", false, 44100, 1152},
    {"lame_v2_44k_without_table", "layer3/m1_44k_vbr.mp3", true, 44100, 1152},
    {"lame_v9_16k", "seek/l3_v9_16k.mp3", false, 16000, 576},
    {"lame_v9_16k_without_table", "seek/l3_v9_16k.mp3", true, 16000, 576},
    {"lame_v2_8k_without_table", "vbr/seek-v2.mp3", true, 8000, 576},
    {"lame_abr_8k", "vbr/seek-abr32.mp3", false, 8000, 576},
    {"lame_abr_8k_without_table", "vbr/seek-abr32.mp3", true, 8000, 576},
};

// Blocks of five synthesis calls: no frame is a whole number of them.
constexpr int32_t BlockBytes = 640;

// What a run with a seek gave: the answer and the code, the position before and after it, and
// every byte the output received, the first `atSeek` of them before QVSetPos returned.
struct SeekRun {
  bool Accepted = false;
  int32_t Code = -1;
  int32_t Before = -1;
  int32_t After = -1;
  size_t AtSeek = 0;
  std::vector<uint8_t> Pcm;
};

class Seek : public PlayerTest<ModuleLibrary>, public testing::WithParamInterface<SeekCase> {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<uint8_t> bytes = ReadBytes(FixturePath(GetParam().Fixture));
    ASSERT_GT(bytes.size(), 4u);
    if (GetParam().DropHeaderFrame) {
      const size_t first = Layer3FrameLength(bytes.data());
      ASSERT_LT(XingTagAt(bytes), first);
      bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(first));
    }
    input_ = folder_.path() / "input.mp3";
    WriteBytes(input_, bytes);
    frameBytes_ = static_cast<size_t>(GetParam().FrameSamples) * 4;
    frameMs_ = GetParam().FrameSamples * 1000.0 / GetParam().Rate;
  }

  // A run to the end, with a seek to `seekMs` (none when negative) while it is paused in its
  // first frame.
  SeekRun Run(int64_t seekMs) {
    SeekRun result;
    BlockRecorder recorder;
    recorder.Install(*qv_, h_);
    recorder.holdAtBlock = seekMs >= 0 ? 1 : -1;
    EXPECT_TRUE(qv_->QVSetBuffers(h_, 0, BlockBytes));
    EXPECT_TRUE(qv_->QVSetInputName(h_, input_.string().c_str()));
    EXPECT_TRUE(qv_->QVOpen(h_));
    EXPECT_TRUE(qv_->QVInitStream(h_));
    EXPECT_TRUE(qv_->QVPlay(h_));
    if (seekMs >= 0) {
      EXPECT_TRUE(WaitFor([&] { return recorder.blockCount.load() >= 1; }));
      EXPECT_TRUE(qv_->QVPause(h_));
      recorder.Release();
      result.Before = qv_->QVGetPos(h_);
      result.Accepted = qv_->QVSetPos(h_, static_cast<uint32_t>(seekMs));
      result.AtSeek = recorder.Pcm().size();
      result.Code = qv_->QVLastError(h_);
      result.After = qv_->QVGetPos(h_);
      EXPECT_TRUE(qv_->QVResume(h_));
    }
    EXPECT_EQ(WaitWhileRunning(*qv_, h_), pmFinished);
    EXPECT_TRUE(qv_->QVClose(h_));
    EXPECT_EQ(recorder.rate.load(), GetParam().Rate);
    result.Pcm = recorder.Pcm();
    return result;
  }

  // The time of frame `frame`, as the module gives positions: truncated to milliseconds.
  int32_t TimeOf(size_t frame) const {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<double>(frame) * frameMs_));
  }

  fs::path input_;
  TempFolder folder_;
  size_t frameBytes_ = 0;
  double frameMs_ = 0;
};

TEST_P(Seek, LandsOnTheFrameThatHoldsTheTimeWithTheWholeDecodesSamples) {
  const std::vector<uint8_t> whole = Run(-1).Pcm;
  ASSERT_EQ(whole.size() % frameBytes_, 0u);
  const size_t frames = whole.size() / frameBytes_;
  ASSERT_GT(frames, 10u);

  // The first frame, two between, the last: times inside each, and the start itself.
  std::vector<int64_t> times{0};
  for (size_t frame : {size_t{0}, frames * 37 / 100, frames * 71 / 100, frames - 1})
    times.push_back(
        static_cast<int64_t>(std::floor((static_cast<double>(frame) + 0.6) * frameMs_)));
  for (int64_t asked : times) {
    SCOPED_TRACE(testing::Message() << "seek to " << asked << " ms");
    const SeekRun run = Run(asked);
    const auto holding = static_cast<size_t>(static_cast<double>(asked) / frameMs_);
    ASSERT_LT(holding, frames);
    EXPECT_TRUE(run.Accepted);
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.After, TimeOf(holding));
    // When the seek came, the block still held the end of the first frame.
    ASSERT_LT(run.AtSeek, frameBytes_);
    ASSERT_EQ(run.Pcm.size() - run.AtSeek, whole.size() - holding * frameBytes_);
    EXPECT_TRUE(std::equal(run.Pcm.begin(), run.Pcm.begin() + static_cast<long>(run.AtSeek),
                           whole.begin()));
    const auto after = run.Pcm.begin() + static_cast<long>(run.AtSeek);
    const auto mismatch = std::mismatch(after, run.Pcm.end(),
                                        whole.begin() + static_cast<long>(holding * frameBytes_));
    EXPECT_EQ(mismatch.first, run.Pcm.end())
        << "the samples differ from byte " << mismatch.first - after << " after the seek";
  }
}

TEST_P(Seek, BeyondTheLastFrameIsRefusedAndChangesNothing) {
  const std::vector<uint8_t> whole = Run(-1).Pcm;
  const size_t frames = whole.size() / frameBytes_;
  ASSERT_GT(frames, 10u);
  const auto past = static_cast<int64_t>(std::ceil(static_cast<double>(frames) * frameMs_));
  for (int64_t asked : {past, past + 60000}) {
    SCOPED_TRACE(testing::Message() << "seek to " << asked << " ms");
    const SeekRun run = Run(asked);
    EXPECT_FALSE(run.Accepted);
    EXPECT_EQ(run.Code, qvInputFailure);
    EXPECT_EQ(run.After, run.Before);
    // Every sample of the run, none dropped, none twice.
    EXPECT_TRUE(run.Pcm == whole);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, Seek, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<SeekCase>& info) {
                           return info.param.Name;
                         });

}  // namespace
