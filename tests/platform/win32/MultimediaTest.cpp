/*
 * Exercises the waveOut device calls and the one-shot multimedia timers of the win32 layer. Each
 * wave test opens a device with a CallbackLog as its callback instance, then prepares, writes,
 * waits for WOM_DONE, unprepares and closes, in that order, checking the MMRESULT and header flags
 * at each step. The WaveOut fixture holds a SoundDeviceChoice of "virtual" for the whole test, and
 * some tests nest a "none" choice to take the device away. WaveOutQueued adds a VirtualSoundRecord
 * so a test can compare completion times with when samples were heard. The timer tests share state
 * with their procedures through atomics in TimerLog, Chain and Gate, passed as the user value.
 */
#include "platform/win32/Multimedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/SoundDevices.h"
#include "tests/support/VirtualSoundRecord.h"
#include "tests/support/Wait.h"

namespace {

// What a device's callback saw, in order, and on which thread.
struct CallbackLog {
  // Guards every field below, because Proc runs on the device's own thread while the test reads
  // the log.
  std::mutex lock;
  std::vector<UINT> messages;
  // Headers in the order their WOM_DONE arrived; doneAt holds the matching arrival times.
  std::vector<WAVEHDR*> done;
  std::vector<std::chrono::steady_clock::time_point> doneAt;
  std::thread::id thread;
  // Set before Open, and read by Proc without the lock, so they must not change while the device
  // is open.
  bool unprepareOnDone = false;
  bool closeOnDone = false;
  // Keeps its starting value until Proc stores the result of its own waveOutClose, so a test can
  // tell whether that close ran.
  MMRESULT closed = 0xFFFF;

  // The instance value is the CallbackLog address given to waveOutOpen; param1 is the header only
  // for WOM_DONE.
  static void CALLBACK Proc(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                            DWORD_PTR) {
    auto* log = reinterpret_cast<CallbackLog*>(instance);
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    // The completion may release the header at once, as the output does.
    if (message == WOM_DONE && log->unprepareOnDone) {
      EXPECT_EQ(waveOutUnprepareHeader(device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    // The device calls run before the lock is taken, so a callback they cause on this thread would
    // not block on the non-recursive mutex.
    if (message == WOM_DONE && log->closeOnDone) {
      EXPECT_EQ(waveOutUnprepareHeader(device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      const MMRESULT closed = waveOutClose(device);
      std::lock_guard<std::mutex> guard(log->lock);
      log->closed = closed;
    }
    std::lock_guard<std::mutex> guard(log->lock);
    log->messages.push_back(message);
    if (message == WOM_DONE) {
      log->done.push_back(header);
      log->doneAt.push_back(std::chrono::steady_clock::now());
    }
    log->thread = std::this_thread::get_id();
  }
  // Locked read, used as the condition that WaitFor polls.
  size_t DoneCount() {
    std::lock_guard<std::mutex> guard(lock);
    return done.size();
  }
};

// A prepared buffer of silence lasting the given milliseconds of 44.1 kHz stereo.
struct Buffer {
  // 44100 frames a second of 4 bytes each (two 16-bit channels), scaled to milliseconds: 20 ms
  // gives 176400 × 20 / 1000 = 3528 bytes, 0 ms an empty buffer. The product is 32-bit, so lengths
  // stay well under 24 seconds.
  explicit Buffer(uint32_t milliseconds) : data(44100 * 4 * milliseconds / 1000, 0) {
    // The header points into the vector's heap block, which a move of the Buffer keeps, but the
    // header's own address changes with the Buffer, so queued Buffers must not be relocated.
    header.lpData = data.data();
    header.dwBufferLength = static_cast<DWORD>(data.size());
  }
  std::vector<char> data;
  WAVEHDR header{};
};

class WaveOut : public ::testing::Test {
 protected:
  // Returns nullptr if the open fails, which callers turn into a failed ASSERT before using the
  // handle.
  HWAVEOUT Open(CallbackLog& log) {
    const WAVEFORMATEX format = Pcm(2, 44100, 16);
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&CallbackLog::Proc),
                          reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    return device;
  }
  SoundDeviceChoice device_{"virtual"};
};

TEST(WaveOutDevices, DeviceSelection) {
  struct Case {
    const char* kind;
    UINT count;
    MMRESULT open;
    MMRESULT mapper;
  };
  // Unset (empty): the machine's ALSA device when it opens, else the virtual one.
  const Case cases[] = {{"none", 0, MMSYSERR_BADDEVICEID, MMSYSERR_NODRIVER},
                        {"virtual", 1, MMSYSERR_NOERROR, MMSYSERR_NOERROR},
                        {"", 1, MMSYSERR_NOERROR, MMSYSERR_NOERROR}};
  // Each case makes its own choice, which stays in force only for that pass of the loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    SoundDeviceChoice choice(c.kind);
    EXPECT_EQ(waveOutGetNumDevs(), c.count);
    const WAVEFORMATEX format = Pcm(2, 44100, 16);
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, 0, &format, 0, 0, CALLBACK_NULL), c.open);
    if (device != nullptr) {
      EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }
    device = nullptr;
    // With no device, the mapper reports no driver, while device 0 reports a bad device id.
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), c.mapper);
    if (device != nullptr) {
      EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }
    WAVEOUTCAPSA caps{};
    EXPECT_EQ(waveOutGetDevCapsA(0, &caps, sizeof(caps)), c.open);
    // Device 1 never exists, since every case has at most one device; the query form takes a null
    // handle.
    EXPECT_EQ(waveOutOpen(nullptr, 1, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_BADDEVICEID);
  }
}

TEST_F(WaveOut, CapabilitiesOfferVolumeAndSeparateChannels) {
  WAVEOUTCAPSA caps{};
  ASSERT_EQ(waveOutGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.dwSupport & (WAVECAPS_VOLUME | WAVECAPS_LRVOLUME),
            WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
  EXPECT_EQ(caps.wChannels, 2);
  EXPECT_NE(std::strlen(caps.szPname), 0u);
  // A short record gets what fits.
  WAVEOUTCAPSA partial{};
  // A marker that only a full-size record would overwrite.
  partial.dwSupport = 0xABCD;
  // Eight bytes cover only wMid, wPid and vDriverVersion, so dwSupport, which lies later, must
  // keep the marker.
  ASSERT_EQ(waveOutGetDevCapsA(0, &partial, 8), MMSYSERR_NOERROR);
  EXPECT_EQ(partial.dwSupport, 0xABCDu);
  EXPECT_EQ(waveOutGetDevCapsA(0, nullptr, sizeof(caps)), MMSYSERR_INVALPARAM);
}

TEST_F(WaveOut, FormatsTheDeviceRefuses) {
  struct Case {
    const char* name;
    WAVEFORMATEX format;
  };
  // Each bad format starts from a good one and breaks one field: two 16-bit channels make a 4-byte
  // block and 176400 bytes a second, not 2 and 44100.
  WAVEFORMATEX wrongTag = Pcm(2, 44100, 16);
  wrongTag.wFormatTag = 3;
  WAVEFORMATEX wrongAlign = Pcm(2, 44100, 16);
  wrongAlign.nBlockAlign = 2;
  WAVEFORMATEX wrongRate = Pcm(2, 44100, 16);
  wrongRate.nAvgBytesPerSec = 44100;
  const Case cases[] = {{"not PCM", wrongTag},           {"six channels", Pcm(6, 44100, 16)},
                        {"24 bits", Pcm(2, 44100, 24)},  {"no rate", Pcm(2, 0, 16)},
                        {"block alignment", wrongAlign}, {"bytes per second", wrongRate}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, 0, &c.format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(waveOutOpen(nullptr, 0, &c.format, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
  }
  // A different but consistent format passes the query, so the refusals above come from the broken
  // fields.
  const WAVEFORMATEX good = Pcm(1, 8000, 8);
  EXPECT_EQ(waveOutOpen(nullptr, 0, &good, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, BuffersPlayInOrderAndComeBackOnTheCallbackThread) {
  CallbackLog log;
  HWAVEOUT device = Open(log);
  ASSERT_NE(device, nullptr);
  // The zero-length buffer must still come back done, and after the two before it.
  Buffer buffers[3] = {Buffer(20), Buffer(5), Buffer(0)};
  for (Buffer& b : buffers) {
    ASSERT_EQ(waveOutPrepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(b.header.dwFlags, WHDR_PREPARED);
    ASSERT_EQ(waveOutWrite(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_TRUE(WaitFor([&] { return log.DoneCount() == 3; }));
  for (Buffer& b : buffers) {
    // Done buffers keep WHDR_PREPARED until unprepared, which then leaves WHDR_DONE alone.
    EXPECT_EQ(b.header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(b.header.dwFlags, WHDR_DONE);
  }
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // WOM_CLOSE has come by the time the close returns.
  std::lock_guard<std::mutex> guard(log.lock);
  EXPECT_EQ(log.messages, (std::vector<UINT>{WOM_OPEN, WOM_DONE, WOM_DONE, WOM_DONE, WOM_CLOSE}));
  EXPECT_EQ(log.done,
            (std::vector<WAVEHDR*>{&buffers[0].header, &buffers[1].header, &buffers[2].header}));
  EXPECT_NE(log.thread, std::this_thread::get_id());
}

TEST_F(WaveOut, HeaderRules) {
  CallbackLog log;
  HWAVEOUT device = Open(log);
  ASSERT_NE(device, nullptr);
  // Two seconds keeps it queued while the checks below run.
  Buffer playing(2000);
  Buffer other(10);
  // Writing a header that was never prepared is refused before any size check matters.
  EXPECT_EQ(waveOutWrite(device, &other.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  // The size must equal sizeof(WAVEHDR) exactly: one byte short or one byte over is refused.
  EXPECT_EQ(waveOutPrepareHeader(device, &other.header, sizeof(WAVEHDR) - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutPrepareHeader(device, nullptr, sizeof(WAVEHDR)), MMSYSERR_INVALPARAM);
  ASSERT_EQ(waveOutPrepareHeader(device, &playing.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(device, &playing.header, sizeof(WAVEHDR) + 1), MMSYSERR_INVALPARAM);
  ASSERT_EQ(waveOutWrite(device, &playing.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_TRUE(playing.header.dwFlags & WHDR_INQUEUE);
  // Queued: neither written again, unprepared, nor the device closed.
  EXPECT_EQ(waveOutWrite(device, &playing.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(device, &playing.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

  // A reset hands every queued buffer back, done, before it returns.
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  // The count is read right after the reset, with no wait, so the WOM_DONE must already have been
  // delivered.
  EXPECT_EQ(log.DoneCount(), 1u);
  EXPECT_EQ(playing.header.dwFlags, WHDR_PREPARED | WHDR_DONE);
  EXPECT_EQ(waveOutUnprepareHeader(device, &playing.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

  // The handle is gone.
  EXPECT_EQ(waveOutClose(device), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutReset(device), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutPrepareHeader(device, &other.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutWrite(device, &other.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
}

// A device taken away while open (unplugged) refuses new buffers; what it holds still plays and
// comes back done, and the handle closes as before.
TEST_F(WaveOut, ADeviceTakenAwayRefusesBuffersAndPlaysWhatItHolds) {
  CallbackLog log;
  HWAVEOUT device = Open(log);
  ASSERT_NE(device, nullptr);
  Buffer held(30);
  Buffer refused(10);
  ASSERT_EQ(waveOutPrepareHeader(device, &held.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(device, &refused.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(device, &held.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  {
    // The device goes away only inside this block; the wait stays inside too, so the held buffer
    // finishes while the device is gone.
    SoundDeviceChoice none("none");
    EXPECT_EQ(waveOutWrite(device, &refused.header, sizeof(WAVEHDR)), MMSYSERR_NODRIVER);
    EXPECT_EQ(refused.header.dwFlags, WHDR_PREPARED);  // never queued
    ASSERT_TRUE(WaitFor([&] { return log.DoneCount() == 1; }));
  }
  EXPECT_EQ(waveOutUnprepareHeader(device, &held.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // A header that was prepared but never queued unprepares normally.
  EXPECT_EQ(waveOutUnprepareHeader(device, &refused.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  std::lock_guard<std::mutex> guard(log.lock);
  EXPECT_EQ(log.done, std::vector<WAVEHDR*>{&held.header});
}

TEST_F(WaveOut, CompletionMayUnprepareItsBuffer) {
  CallbackLog log;
  log.unprepareOnDone = true;
  HWAVEOUT device = Open(log);
  ASSERT_NE(device, nullptr);
  std::vector<Buffer> buffers;
  // Reserving first keeps each Buffer, and so each header address the device holds, in place while
  // the vector grows.
  buffers.reserve(4);
  for (int i = 0; i < 4; ++i) buffers.emplace_back(10);
  for (Buffer& b : buffers) {
    ASSERT_EQ(waveOutPrepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_TRUE(WaitFor([&] { return log.DoneCount() == 4; }));
  // Only WHDR_DONE is left, because the callback already unprepared each header.
  for (Buffer& b : buffers) EXPECT_EQ(b.header.dwFlags, WHDR_DONE);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, CallbackMayCloseItsDevice) {
  CallbackLog log;
  log.closeOnDone = true;
  HWAVEOUT device = Open(log);
  ASSERT_NE(device, nullptr);
  Buffer buffer(10);
  ASSERT_EQ(waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // The close runs on the callback thread, so the test can only learn of it by waiting for
  // WOM_CLOSE as the last message.
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> guard(log.lock);
    return !log.messages.empty() && log.messages.back() == WOM_CLOSE;
  }));
  std::lock_guard<std::mutex> guard(log.lock);
  EXPECT_EQ(log.closed, MMSYSERR_NOERROR);
  EXPECT_EQ(log.messages, (std::vector<UINT>{WOM_OPEN, WOM_DONE, WOM_CLOSE}));
  // The handle closed inside the callback is invalid here too.
  EXPECT_EQ(waveOutReset(device), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOut, CloseWaitsForTheDoneReportsStillOnTheirWay) {
  CallbackLog log;
  HWAVEOUT device = Open(log);
  ASSERT_NE(device, nullptr);
  Buffer buffer(10);
  ASSERT_EQ(waveOutPrepareHeader(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(device, &buffer.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // The close is retried until it succeeds; once it does, the pending WOM_DONE must have come
  // before WOM_CLOSE.
  ASSERT_TRUE(WaitFor([&] {
    MMRESULT closed = waveOutClose(device);
    return closed == MMSYSERR_NOERROR;
  }));
  std::lock_guard<std::mutex> guard(log.lock);
  EXPECT_EQ(log.messages, (std::vector<UINT>{WOM_OPEN, WOM_DONE, WOM_CLOSE}));
}

// A device with a queue of its own, as a card has: it holds a quarter of a second that it plays
// out in real time.
class WaveOutQueued : public ::testing::Test {
 protected:
  // 44100 frames a second of two 16-bit channels: 176400 bytes.
  static constexpr uint32_t BytesPerSecond = 44100 * 4;

  // Opens the device and writes buffers of the milliseconds given, each of a sample value of
  // its own (never silence).
  HWAVEOUT Play(CallbackLog& log, std::vector<Buffer>& buffers,
                std::initializer_list<uint32_t> lengths) {
    const WAVEFORMATEX format = Pcm(2, 44100, 16);
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&CallbackLog::Proc),
                          reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // Reserved up front for the same reason as in CompletionMayUnprepareItsBuffer: headers must
    // not move once written.
    buffers.reserve(lengths.size());
    for (uint32_t milliseconds : lengths) {
      buffers.emplace_back(milliseconds);
      // The fill value is the vector's size after the emplace, so the first buffer is all 1s, the
      // second all 2s, and so on.
      std::fill(buffers.back().data.begin(), buffers.back().data.end(),
                static_cast<char>(buffers.size()));
    }
    for (Buffer& b : buffers) {
      EXPECT_EQ(waveOutPrepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
      EXPECT_EQ(waveOutWrite(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    return device;
  }

  VirtualSoundRecord record_{250};
};

// A buffer is done once its last sample has been heard, not when the device took it into its
// queue: a host that waits for its buffers waits for the sound.
TEST_F(WaveOutQueued, ABufferIsDoneOnceItsLastSampleWasHeard) {
  CallbackLog log;
  std::vector<Buffer> buffers;
  HWAVEOUT device = Play(log, buffers, {100, 100, 100});
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(WaitFor([&] { return log.DoneCount() == 3; }));
  const PlayedSound sound = record_.Played();
  // More than one stretch means a gap in playback, so timings measured against the start would be
  // wrong.
  ASSERT_EQ(sound.Stretches().size(), 1u) << "the device ran dry";
  const PlayedSound::Stretch& heard = sound.Stretches()[0];
  // 300 ms of sound: 3 × 176400 / 10 = 52920 bytes.
  ASSERT_EQ(heard.samples.size(), 3 * BytesPerSecond / 10);
  {
    std::lock_guard<std::mutex> guard(log.lock);
    for (size_t i = 0; i < 3; ++i) {
      // Buffer i ends (i + 1) × 100 ms after the stretch began, counted in microseconds: buffer 1
      // at start + 200000 µs.
      const auto ended = PlayedSound::Clock::time_point(
          std::chrono::microseconds(heard.start + static_cast<int64_t>(i + 1) * 100000));
      EXPECT_GE(log.doneAt[i], ended)
          << "buffer " << i << " done "
          << std::chrono::duration<double, std::milli>(ended - log.doneAt[i]).count()
          << " ms before it was heard";
      // The last byte of buffer i lies at (i + 1) × 17640 − 1, so 17639 for the first, and holds
      // its fill value i + 1.
      EXPECT_EQ(heard.samples[(i + 1) * BytesPerSecond / 10 - 1], i + 1);
    }
  }
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// A reset once the device has taken every buffer into its queue and has nothing more to take:
// what the queue holds is never heard, and the close that follows returns at once.
TEST_F(WaveOutQueued, AResetSilencesWhatTheDeviceHolds) {
  CallbackLog log;
  std::vector<Buffer> buffers;
  HWAVEOUT device = Play(log, buffers, {300, 100});
  ASSERT_NE(device, nullptr);
  // The last piece went in at 0.15 s; the first buffer ends at 0.3 s.
  ASSERT_TRUE(WaitFor(
      [&] {
        const PlayedSound sound = record_.Played();
        // Both buffers given (70560 bytes, 400 ms) and at least 200 ms (35280 bytes) heard: the
        // first buffer, ending at 300 ms, is not yet fully heard.
        return sound.Given() == 2 * BytesPerSecond / 5 &&
               sound.HeardBy(PlayedSound::Clock::now()).size() >= BytesPerSecond / 5;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(5)));
  EXPECT_EQ(log.DoneCount(), 0u) << "a buffer was done before the device had played it";
  const auto reset = PlayedSound::Clock::now();
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
  // Both buffers come back done before the reset returns, though neither was fully heard.
  EXPECT_EQ(log.DoneCount(), 2u);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  const auto closed = PlayedSound::Clock::now();
  // The device's piece in progress is the most it may play on.
  EXPECT_LT(closed - reset, std::chrono::milliseconds(50));
  const PlayedSound sound = record_.Played();
  EXPECT_LE(sound.End(), closed) << "the device played on after the reset";
  // Anything short of the full 400 ms shows the held sound was dropped.
  EXPECT_LT(sound.Heard().size(), 2 * BytesPerSecond / 5) << "the device played everything";
}

TEST(WaveOutAlsa, BuffersPlayThroughTheAlsaDevice) {
  SoundDeviceChoice alsa("alsa");
  NullAlsaDevice null;
  CallbackLog log;
  log.unprepareOnDone = true;
  const WAVEFORMATEX format = Pcm(2, 44100, 16);
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&CallbackLog::Proc),
                        reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  // The low word sets the left channel and the high word the right, so 0x8000 in each is half
  // volume.
  ASSERT_EQ(waveOutSetVolume(device, 0x80008000), MMSYSERR_NOERROR);
  Buffer buffers[2] = {Buffer(30), Buffer(30)};
  for (Buffer& b : buffers) {
    std::fill(b.data.begin(), b.data.end(), 0x40);
    ASSERT_EQ(waveOutPrepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_TRUE(WaitFor([&] { return log.DoneCount() == 2; }));
  // The volume is applied to a copy: the caller's samples stay as they were.
  EXPECT_EQ(buffers[0].data[0], 0x40);
  // A set volume is seen by later opens of the same device number, so full volume is put back.
  ASSERT_EQ(waveOutSetVolume(device, 0xFFFFFFFF), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST(WaveOutAlsa, AlsaWithoutItsDeviceRefusesTheOpen) {
  SoundDeviceChoice alsa("alsa");
  // A file per process id, so test runs in parallel do not share it.
  const auto path = std::filesystem::temp_directory_path() /
                    ("brassel-empty-alsa-" + std::to_string(::getpid()) + ".conf");
  // An ALSA configuration with nothing in it gives the ALSA device nothing to open.
  std::ofstream(path) << "\n";
  setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
  const WAVEFORMATEX format = Pcm(2, 44100, 16);
  HWAVEOUT device = nullptr;
  // Any error is accepted; only success is refused.
  EXPECT_NE(waveOutOpen(&device, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(device, nullptr);
  unsetenv("ALSA_CONFIG_PATH");
  std::filesystem::remove(path);
}

TEST_F(WaveOut, VolumeIsKeptPerDevice) {
  const WAVEFORMATEX format = Pcm(2, 22050, 16);
  HWAVEOUT device = nullptr;
  // WAVE_ALLOWSYNC alongside CALLBACK_NULL is accepted.
  ASSERT_EQ(waveOutOpen(&device, 0, &format, 0, 0, CALLBACK_NULL | WAVE_ALLOWSYNC),
            MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutSetVolume(device, 0x12345678), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);

  // Another open of the same device, and the device number itself, see the volume.
  DWORD volume = 0;
  ASSERT_EQ(waveOutOpen(&device, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0x12345678u);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  volume = 0;
  // A handle value of 0 is taken as device number 0, not as a handle.
  EXPECT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(0), &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0x12345678u);
  // Puts device 0 back at full volume for the tests that follow.
  EXPECT_EQ(waveOutSetVolume(reinterpret_cast<HWAVEOUT>(0), 0xFFFFFFFF), MMSYSERR_NOERROR);

  EXPECT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutSetVolume(device, 0), MMSYSERR_INVALHANDLE);
  // A null output pointer is refused even for a valid device number.
  EXPECT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(0), nullptr), MMSYSERR_INVALPARAM);
  {
    SoundDeviceChoice none("none");
    // With no devices, device number 0 is not a valid target either.
    EXPECT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(0), &volume), MMSYSERR_INVALHANDLE);
  }
}

// ---- timers ---------------------------------------------------------------------------------

struct TimerLog {
  // Atomics because the timer thread writes them while the test thread polls; the thread id, not
  // atomic, sits behind the lock.
  std::atomic<int> runs{0};
  std::atomic<UINT> id{0};
  std::atomic<DWORD_PTR> user{0};
  std::thread::id thread;
  std::mutex lock;
};

void CALLBACK CountRun(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* log = reinterpret_cast<TimerLog*>(user);
  {
    std::lock_guard<std::mutex> guard(log->lock);
    log->thread = std::this_thread::get_id();
  }
  // The count first: a test that sees the id of the timer it waits for sees its run counted.
  ++log->runs;
  log->user = user;
  log->id = id;
}

TEST(Timers, OneShotRunsOnceOnTheTimerThread) {
  TimerLog log;
  const UINT id = timeSetEvent(5, 0, CountRun, reinterpret_cast<DWORD_PTR>(&log), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitFor([&] { return log.id.load() == id; }));
  EXPECT_EQ(log.runs.load(), 1);
  EXPECT_EQ(log.user.load(), reinterpret_cast<DWORD_PTR>(&log));
  {
    std::lock_guard<std::mutex> guard(log.lock);
    EXPECT_NE(log.thread, std::this_thread::get_id());
  }
  // Run and finished: nothing to kill.
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(Timers, RefusedTimers) {
  TimerLog log;
  const auto user = reinterpret_cast<DWORD_PTR>(&log);
  // Refused, returning 0: a zero delay, a delay above 1000000 ms, a null procedure and a periodic
  // timer.
  EXPECT_EQ(timeSetEvent(0, 0, CountRun, user, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(1000001, 0, CountRun, user, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, nullptr, user, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(10, 0, CountRun, user, TIME_PERIODIC), 0u);
  // Identifier 0 is never one that timeSetEvent hands out, since 0 means refusal.
  EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
}

TEST(Timers, KilledBeforeItIsDueItNeverRuns) {
  TimerLog log;
  const auto user = reinterpret_cast<DWORD_PTR>(&log);
  // The longest delay accepted, so it cannot come due during the test.
  const UINT late = timeSetEvent(1000000, 0, CountRun, user, TIME_ONESHOT);
  ASSERT_NE(late, 0u);
  EXPECT_EQ(timeKillEvent(late), TIMERR_NOERROR);
  EXPECT_EQ(timeKillEvent(late), MMSYSERR_INVALPARAM);
  // A timer due later than a killed one still runs; the killed one's run would come first.
  const UINT killed = timeSetEvent(1, 0, CountRun, user, TIME_ONESHOT);
  const UINT kept = timeSetEvent(20, 0, CountRun, user, TIME_ONESHOT);
  ASSERT_NE(killed, 0u);
  ASSERT_NE(kept, 0u);
  // A 1 ms timer may already have run before the kill, which then fails; the count below allows
  // for both.
  const MMRESULT killedResult = timeKillEvent(killed);
  ASSERT_TRUE(WaitFor([&] { return log.id.load() == kept; }));
  EXPECT_EQ(log.runs.load(), killedResult == TIMERR_NOERROR ? 1 : 2);
}

// A procedure that re-arms itself a few times and kills its own identifier as it runs.
struct Chain {
  std::atomic<int> runs{0};
  std::atomic<UINT> armed{0};
  std::atomic<MMRESULT> selfKill{0xFFFF};
};

// Killing its own identifier from inside the procedure is expected to succeed, and the procedure
// then arms a new timer.
void CALLBACK ChainRun(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* chain = reinterpret_cast<Chain*>(user);
  chain->selfKill = timeKillEvent(id);
  // Runs 1 and 2 re-arm and run 3 does not, so the chain stops at exactly three runs.
  if (++chain->runs < 3) chain->armed = timeSetEvent(2, 0, ChainRun, user, TIME_ONESHOT);
}

TEST(Timers, ProcedureMayKillItselfAndReArm) {
  Chain chain;
  ASSERT_NE(timeSetEvent(2, 0, ChainRun, reinterpret_cast<DWORD_PTR>(&chain), TIME_ONESHOT), 0u);
  ASSERT_TRUE(WaitFor([&] { return chain.runs.load() == 3; }));
  EXPECT_EQ(chain.selfKill.load(), TIMERR_NOERROR);
}

struct Gate {
  std::atomic<bool> entered{false};
  std::atomic<bool> open{false};
  std::atomic<bool> finished{false};
};

// Blocks the timer procedure until the test opens the gate, so a kill can arrive while it runs.
void CALLBACK HeldRun(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* gate = reinterpret_cast<Gate*>(user);
  gate->entered = true;
  WaitFor([&] { return gate->open.load(); });
  gate->finished = true;
}

TEST(Timers, KillingARunningTimerWaitsForItsProcedure) {
  Gate gate;
  const UINT id = timeSetEvent(1, 0, HeldRun, reinterpret_cast<DWORD_PTR>(&gate), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
  // Opening from a separate thread is needed because the test thread will sit in timeKillEvent
  // until the procedure returns.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.open = true;
  });
  // Normally the kill comes while the procedure runs; either way it ends after it.
  const MMRESULT killed = timeKillEvent(id);
  EXPECT_TRUE(killed == TIMERR_NOERROR || killed == MMSYSERR_INVALPARAM);
  // Read right after the kill returns, with no wait: the procedure must already have finished.
  EXPECT_TRUE(gate.finished.load());
  opener.join();
}

}  // namespace
