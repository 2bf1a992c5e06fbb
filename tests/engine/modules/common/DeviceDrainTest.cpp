// Both modules on a sound device that plays at the real rate from a queue of its own, as a card
// does, and tells what reached the ear and when. A host's stop while a run plays out its own
// end cuts the sound off at once on either device; on DirectSound the position and a pause are
// no further from what is heard than the buffer's length.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/PluginInterface.h"
#include "tests/engine/modules/common/BothModules.h"
#include "tests/support/Files.h"
#include "tests/support/LoadedModule.h"
#include "tests/support/VirtualSoundRecord.h"
#include "tests/support/Wait.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the device holds beyond what the module gave it, as a card's queue does.
constexpr int DeviceQueueMs = 250;
// A stop returns within a block's time.
constexpr auto StopBound = milliseconds(100);
// DirectSound's buffer with the default settings is 0.74 s of 44.1 kHz stereo: a sample is
// heard no later than that after it was written.
constexpr double LatencyBoundMs = 800;

struct ModuleCase {
  const char* name;
  const char* module;
  const char* fixture;
  uint32_t endLimitMs;  // 0: the whole stream
};

// 44.1 kHz stereo, so that the buffer holds 0.74 s; each stream lasts 1.5 to 2 s.
const ModuleCase Modules[] = {
    {"teskdec", TESKDEC_PATH, "conformance/l3-he_44khz.bit", 2000},
    {"teskwma", TESKWMA_PATH, "wma/v2-44k-stereo.wma", 0},
};
constexpr uint32_t BytesPerSecond = 176400;

void PrintTo(const ModuleCase& c, std::ostream* out) { *out << c.name; }

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double MillisecondsOf(size_t bytes) { return bytes * 1000.0 / BytesPerSecond; }

// The sound up to its last sample that is not silence.
size_t SoundLength(const std::vector<uint8_t>& heard) {
  size_t length = heard.size();
  while (length > 0 && heard[length - 1] == 0) --length;
  return length;
}

// The sample frames that are not silence, in order: what a device plays of a stream whatever
// silence a late feed puts between them on a loaded machine.
std::vector<uint8_t> SoundFrames(const std::vector<uint8_t>& pcm, size_t length) {
  std::vector<uint8_t> frames;
  for (size_t at = 0; at + 4 <= length; at += 4)
    if (pcm[at] != 0 || pcm[at + 1] != 0 || pcm[at + 2] != 0 || pcm[at + 3] != 0)
      frames.insert(frames.end(), pcm.begin() + static_cast<ptrdiff_t>(at),
                    pcm.begin() + static_cast<ptrdiff_t>(at + 4));
  return frames;
}

enum class Call { Stop, Close, DeInit };

struct Device {
  const char* name;
  int32_t mode;
};
const Device Devices[] = {{"the wave device", omMMSystem}, {"DirectSound", omDirectSound}};

class DeviceDrain : public testing::TestWithParam<ModuleCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_.Loaded());
    reference_ = Decoded();
    ASSERT_FALSE(reference_.empty());
  }
  void TearDown() override {
    if (h != 0) {
      EXPECT_TRUE(qv->QVDeInitModule(h));
    }
  }

  // A new player with the stream ready to play to the output.
  void Ready(int32_t outputMode) {
    if (h != 0) qv->QVDeInitModule(h);
    h = qv->QVInitModule();
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(qv->QVSetInputName(h, FixturePath(GetParam().fixture).c_str()));
    ASSERT_TRUE(qv->QVSetOutputMode(h, outputMode));
    ASSERT_TRUE(qv->QVSetWindow(h, reinterpret_cast<HWND>(0x2000)));
    ASSERT_TRUE(qv->QVOpen(h));
    ASSERT_TRUE(qv->QVInitStream(h));
    ASSERT_TRUE(qv->QVSetLimits(h, 0, GetParam().endLimitMs));
    first_ = record_.Count();
  }
  // The samples of the whole run, decoded to the output callbacks (no device).
  std::vector<uint8_t> Decoded() {
    Ready(omCallback);
    CallbackPcm decode;
    EXPECT_TRUE(qv->QVSetOutCB(h, CallbackPcm::Data, CallbackPcm::Action,
                               reinterpret_cast<QVUserValue>(&decode)));
    EXPECT_TRUE(qv->QVPlay(h));
    EXPECT_TRUE(WaitFor([&] { return qv->QVGetPlayerMode(h) == pmFinished; }));
    endMs_ = static_cast<int32_t>(MillisecondsOf(decode.pcm.size()));
    return decode.pcm;
  }
  std::vector<uint8_t> HeardNow() const { return record_.Played(first_).HeardBy(Clock::now()); }
  // Until the run has written its last samples and plays out what the output holds, with a
  // good part of the stream still to be heard: the wave device has been given every sample;
  // DirectSound has less than 0.4 s left to play, so the decoder is done.
  void WaitForThePlayOut(int32_t outputMode) {
    const auto playingOut = [&] {
      if (outputMode == omMMSystem) return record_.Played(first_).Given() >= reference_.size();
      return qv->QVGetPos(h) + 50 >= endMs_ &&
             HeardNow().size() + BytesPerSecond * 2 / 5 >= reference_.size();
    };
    ASSERT_TRUE(WaitFor(playingOut, std::chrono::seconds(60), milliseconds(5)));
    ASSERT_EQ(qv->QVGetPlayerMode(h), pmPlaying) << "the run ended before its play out was seen";
  }

  LoadedModule module_{GetParam().module, ModuleLoadFlags};
  const QVExports* qv = &*module_;
  VirtualSoundRecord record_{DeviceQueueMs};
  QVHandle h = 0;
  int32_t endMs_ = 0;
  size_t first_ = 0;  // the device streams opened before the run's
  std::vector<uint8_t> reference_;
};

// The run's own end has started to play out what the device holds; the host's stop, close or
// release of the player returns at once, and the device plays nothing after it: the rest of
// the stream is never heard.
TEST_P(DeviceDrain, AStopWhileTheRunPlaysOutItsEndCutsTheSoundOff) {
  for (const Device& device : Devices)
    for (Call call : {Call::Stop, Call::Close, Call::DeInit}) {
      SCOPED_TRACE(std::string(device.name) + ", " +
                   (call == Call::Stop    ? "QVStop"
                    : call == Call::Close ? "QVClose"
                                          : "QVDeInit"));
      Ready(device.mode);
      ASSERT_TRUE(qv->QVPlay(h));
      WaitForThePlayOut(device.mode);
      const Clock::time_point called = Clock::now();
      switch (call) {
        case Call::Stop: EXPECT_TRUE(qv->QVStop(h)); break;
        case Call::Close: EXPECT_TRUE(qv->QVClose(h)); break;
        case Call::DeInit:
          EXPECT_TRUE(qv->QVDeInitModule(h));
          h = 0;
          break;
      }
      const Clock::time_point returned = Clock::now();
      EXPECT_LT(returned - called, StopBound) << Milliseconds(returned - called) << " ms";
      const PlayedSound sound = record_.Played(first_);
      EXPECT_LE(sound.End(), returned)
          << "the device played " << Milliseconds(sound.End() - returned) << " ms after the stop";
      const std::vector<uint8_t> heard = sound.Heard();
      EXPECT_LT(SoundLength(heard), reference_.size()) << "the device played the whole stream";
      const std::vector<uint8_t> frames = SoundFrames(heard, heard.size());
      const std::vector<uint8_t> stream = SoundFrames(reference_, reference_.size());
      ASSERT_LE(frames.size(), stream.size()) << "the device played more than the stream";
      EXPECT_TRUE(std::equal(frames.begin(), frames.end(), stream.begin()))
          << "the device played other samples than the stream's";
    }
}

// What QVGetPos says at any moment of the run is what the device has played by then, give or
// take the buffer's length.
TEST_P(DeviceDrain, TheDirectSoundPositionIsWithinTheBuffersLengthOfWhatIsHeard) {
  Ready(omDirectSound);
  struct Reading {
    Clock::time_point at;
    int32_t position;
  };
  std::vector<Reading> readings;
  ASSERT_TRUE(qv->QVPlay(h));
  int32_t mode = pmPlaying;
  for (;;) {
    const Clock::time_point at = Clock::now();
    const int32_t position = qv->QVGetPos(h);
    mode = qv->QVGetPlayerMode(h);
    if (mode != pmPlaying) break;
    readings.push_back({at, position});
    std::this_thread::sleep_for(milliseconds(20));
  }
  const PlayedSound sound = record_.Played(first_);
  ASSERT_GT(readings.size(), 10u);
  double furthest = 0;
  for (const Reading& r : readings) {
    const double heardMs = MillisecondsOf(sound.HeardBy(r.at).size());
    furthest = std::max(furthest, r.position - heardMs);
    EXPECT_LE(r.position - heardMs, LatencyBoundMs)
        << "at " << r.position << " ms, " << heardMs << " ms heard";
  }
  EXPECT_EQ(mode, pmFinished);
  RecordProperty("furthestAheadMs", static_cast<int>(furthest));
}

// A pause in the middle of the run is heard once the device has played what the buffer holds:
// the sound breaks off within the buffer's length, and after the resume the stream goes on
// where it broke off.
TEST_P(DeviceDrain, APauseOnDirectSoundIsHeardWithinTheBuffersLength) {
  Ready(omDirectSound);
  ASSERT_TRUE(qv->QVPlay(h));
  ASSERT_TRUE(WaitFor([&] { return MillisecondsOf(HeardNow().size()) >= 300; },
                      std::chrono::seconds(60), milliseconds(5)));
  const Clock::time_point paused = Clock::now();
  ASSERT_TRUE(qv->QVPause(h));
  // A break of 0.1 s of silence, which the stream itself does not have.
  constexpr int64_t Gap = 100000;
  EXPECT_TRUE(WaitFor(
      [&] {
        const PlayedSound sound = record_.Played(first_);
        return sound.SilenceAfter(paused, Gap) + milliseconds(100) <= sound.End();
      },
      std::chrono::seconds(10), milliseconds(5)))
      << "the pause was never heard";
  const Clock::time_point broke = record_.Played(first_).SilenceAfter(paused, Gap);
  EXPECT_LE(Milliseconds(broke - paused), LatencyBoundMs);
  RecordProperty("pauseHeardAfterMs", static_cast<int>(Milliseconds(broke - paused)));
  EXPECT_TRUE(qv->QVResume(h));
  EXPECT_EQ(WaitForTheRunEnd(*qv, h), pmFinished);
  std::vector<uint8_t> wav(44, 0);
  const std::vector<uint8_t> heard = record_.Played(first_).Heard();
  wav.insert(wav.end(), heard.begin(), heard.end());
  EXPECT_TRUE(HeardWholeAroundOnePause(reference_, wav));
}

INSTANTIATE_TEST_SUITE_P(BothModules, DeviceDrain, testing::ValuesIn(Modules),
                         ModuleCaseName<ModuleCase>);

}  // namespace
