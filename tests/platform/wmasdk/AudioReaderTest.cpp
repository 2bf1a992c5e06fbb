/*
 * Exercises the reader's delivery through a recording callback. Each test creates a reader for a
 * fixture, starts it and waits on the callback for samples or a status report. It then compares
 * the recorded calls and the gathered PCM with the fixture's reference .pcm file. Stop, Seek and
 * Start are driven from the test's thread and from inside the callback's onSample and onStatus
 * hooks. Hold and Unhold keep the delivery thread inside a sample call, so the tests can check
 * that Stop waits for it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/wmasdk/WmaSdk.h"
#include "tests/platform/wmasdk/RecordingCallback.h"
#include "tests/platform/wmasdk/SdkFixtures.h"
#include "tests/support/CaseName.h"
#include "tests/support/Wait.h"

namespace {

// Owns one reader for a fixture named by file. A failed creation is only a non-fatal expectation
// here and leaves reader at its null initial value, so tests check reader before using it.
struct Reader {
  explicit Reader(const std::string& file, RecordingCallback& callback) {
    EXPECT_EQ(WMAudioCreateReader(win32::Utf8ToUtf16(WmaFixture(file)).c_str(), &callback, &reader,
                                  nullptr),
              S_OK);
  }
  // Releases only a reader still held. A test that releases the reader itself sets the pointer to
  // null first, so the reader is not released twice.
  ~Reader() {
    if (reader) reader->Release();
  }
  // Lets tests write reader->Start() while the raw pointer stays reachable for null checks and
  // early release.
  IWMAudioReader* operator->() { return reader; }
  IWMAudioReader* reader = nullptr;
};

// Replaces the last four characters, the .wma extension, with .pcm, so "v1-22k-mono.wma" gives
// "v1-22k-mono.pcm". The name must be at least four characters long.
std::string PcmOf(const std::string& wma) { return wma.substr(0, wma.size() - 4) + ".pcm"; }

class ReaderDelivery : public testing::TestWithParam<const char*> {};

// The last recorded call must be the end-of-file status with no sample. Every earlier call must be
// a non-empty sample whose time never decreases, all on one thread other than the test's own. The
// PCM of all the samples together must equal the reference byte for byte.
TEST_P(ReaderDelivery, DeliversTheWholeFileOnItsOwnThreadThenReportsTheEnd) {
  RecordingCallback callback;
  Reader reader(GetParam(), callback);
  ASSERT_NE(reader.reader, nullptr);
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(callback.WaitForStatus());
  // Stop comes after the end report and before the calls are read.
  reader->Stop();

  const auto calls = callback.Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_FALSE(calls.back().sample);
  EXPECT_EQ(calls.back().status, WMT_EOF);
  DWORD lastTime = 0;
  // The bound i + 1 < size leaves out the final status call, which is checked on its own above.
  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    EXPECT_TRUE(calls[i].sample);
    EXPECT_GT(calls[i].length, 0u);
    EXPECT_GE(calls[i].time, lastTime);
    lastTime = calls[i].time;
    EXPECT_EQ(calls[i].thread, calls.back().thread);
  }
  EXPECT_NE(calls.back().thread, std::this_thread::get_id());
  EXPECT_EQ(callback.Pcm(), ReadBytes(WmaFixture(PcmOf(GetParam()))));
}

// CaseName turns each fixture name into a test name, and each fixture has a .pcm file beside it
// that PcmOf finds.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderDelivery,
                         testing::Values("v2-44k-stereo.wma", "v1-22k-mono.wma",
                                         "v1-48k-stereo.wma", "v2-32k-mono.wma", "v2-8k-mono.wma",
                                         "v2-long-title.wma"),
                         [](const auto& info) { return CaseName(info.param); });

TEST(ReaderDelivery, BlocksOfTheStereoFileAre2048FramesWithTheirTimes) {
  RecordingCallback callback;
  Reader reader("v2-44k-stereo.wma", callback);
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(callback.WaitForStatus());
  const auto calls = callback.Calls();
  ASSERT_GT(calls.size(), 3u);
  // 8192 bytes is 2048 frames of two 16-bit channels: 2048 * 2 * 2.
  EXPECT_EQ(calls[0].length, 8192u);
  EXPECT_EQ(calls[0].time, 0u);
  // The second block starts 2048 / 44100 s = 46.4 ms in, which the whole-millisecond time gives as
  // 46.
  EXPECT_EQ(calls[1].length, 8192u);
  EXPECT_EQ(calls[1].time, 46u);  // 2048 frames at 44100 Hz
}

TEST(ReaderStop, WaitsForTheSampleCallInProgressAndNothingFollowsIt) {
  RecordingCallback callback;
  Reader reader("v2-44k-stereo.wma", callback);
  // Hold keeps the next sample call waiting inside the callback until Unhold, so Stop is sure to
  // overlap a call in progress.
  callback.Hold();
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(callback.WaitInside());
  // Stop runs on another thread because it is expected to block until the held call returns.
  // Inside() read right after Stop must therefore be zero.
  auto stopped = std::async(std::launch::async, [&] {
    reader->Stop();
    return callback.Inside();
  });
  // Releasing the hold lets the sample call finish, and only then may Stop return.
  callback.Unhold();
  EXPECT_EQ(stopped.get(), 0) << "Stop returned while a sample call was in progress";
  EXPECT_GE(callback.FinishedSamples(), 1u);
  const size_t calls = callback.Calls().size();
  // Another stop and the release join whatever could still run; no call may have come.
  reader->Stop();
  reader.reader->Release();
  reader.reader = nullptr;
  EXPECT_EQ(callback.Calls().size(), calls);
  // Only the test's own reference to the callback is left, so the reader dropped the reference it
  // held when it was released.
  EXPECT_EQ(callback.references, 1u);
}

TEST(ReaderStop, StartAfterStopContinuesWithoutLosingOrRepeatingABlock) {
  const auto reference = ReadBytes(WmaFixture("v2-44k-stereo.pcm"));
  // Stopped from the test's thread while a sample call is held, and from inside a sample call.
  for (bool fromInside : {false, true}) {
    SCOPED_TRACE(fromInside ? "inside" : "outside");
    RecordingCallback callback;
    Reader reader("v2-44k-stereo.wma", callback);
    if (fromInside) {
      // The reader is stopped from inside the third and ninth sample calls, so Stop runs on the
      // delivery thread itself. It must return there for the test to go on.
      callback.onSample = [&](size_t n) {
        if (n == 3 || n == 9) reader->Stop();
      };
      ASSERT_EQ(reader->Start(), S_OK);
      // The second Start follows once the third sample is recorded, so it restarts a reader
      // stopped from inside a call.
      ASSERT_TRUE(callback.WaitForSamples(3));
      ASSERT_EQ(reader->Start(), S_OK);
      ASSERT_TRUE(callback.WaitForSamples(9));
    } else {
      // Each of the two runs is held inside a sample call and stopped from a separate thread while
      // it is held.
      for (int run = 0; run < 2; ++run) {
        callback.Hold();
        ASSERT_EQ(reader->Start(), S_OK);
        // Held inside a sample call unless a stop came too late to keep the file from ending.
        ASSERT_TRUE(callback.WaitInsideOrStatus());
        auto stopped = std::async(std::launch::async, [&] { reader->Stop(); });
        callback.Unhold();
        stopped.get();
      }
    }
    // The last Start runs on to the end. The PCM gathered over all runs must equal the reference,
    // so no block was lost or repeated at any stop.
    ASSERT_EQ(reader->Start(), S_OK);
    ASSERT_TRUE(callback.WaitForStatus());
    EXPECT_EQ(callback.Calls().back().status, WMT_EOF);
    EXPECT_EQ(callback.Pcm(), reference);
  }
}

// A Start that comes while the reader's thread is still inside its end report must begin a
// new delivery, not take the finishing one for a running one.
TEST(ReaderStart, RightAfterTheEndReportStartsANewDelivery) {
  RecordingCallback callback;
  Reader reader("v2-8k-mono.wma", callback);
  std::atomic<bool> inFirstStatus{false};
  std::atomic<bool> starting{false};
  std::atomic<int> statuses{0};
  // The first end report spins until the test has sought and set starting. The Start below
  // therefore lands while the delivery thread is still inside that report.
  callback.onStatus = [&](WMT_STATUS) {
    if (++statuses == 1) {
      inFirstStatus = true;
      while (!starting) std::this_thread::yield();
    }
  };
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return inFirstStatus.load(); }, std::chrono::seconds(20)));
  // Seek(0) rewinds, so the new delivery replays the whole file.
  ASSERT_EQ(reader->Seek(0), S_OK);
  starting = true;
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(callback.WaitFor([&] { return statuses == 2; }));
  // The expected PCM is the reference twice: the first full delivery, then the one the second
  // Start began.
  auto twice = ReadBytes(WmaFixture("v2-8k-mono.pcm"));
  const auto once = twice;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(callback.Pcm(), twice);
}

TEST(ReaderSeek, PositionsTheNextStart) {
  RecordingCallback callback;
  Reader reader("v2-44k-stereo.wma", callback);
  ASSERT_EQ(reader->Seek(1000), S_OK);
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(callback.WaitForStatus());
  const auto calls = callback.Calls();
  ASSERT_GE(calls.size(), 2u);
  // The first block carries exactly the sought time. Less than half of the PCM remains, because
  // the file lasts 1532 ms and 1000 ms is past its middle.
  EXPECT_EQ(calls[0].time, 1000u);
  const size_t full = ReadBytes(WmaFixture("v2-44k-stereo.pcm")).size();
  EXPECT_LT(callback.Pcm().size(), full / 2);
  EXPECT_EQ(calls.back().status, WMT_EOF);

  // Back to the start after the end: the same samples as the first decoding.
  callback.Clear();
  ASSERT_EQ(reader->Seek(0), S_OK);
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(callback.WaitForStatus());
  EXPECT_EQ(callback.Pcm(), ReadBytes(WmaFixture("v2-44k-stereo.pcm")));

  // 5000 ms lies past the file's 1532 ms, so Seek returns a negative HRESULT.
  EXPECT_LT(reader->Seek(5000), 0);  // past the end
}

// The decoder is kept across a seek: what follows one must not depend on what was decoded
// before it. A reader that has delivered the whole file, or stopped early, delivers after a
// seek exactly what a fresh reader delivers after the same seek.
TEST(ReaderSeek, DeliversTheSameSamplesWhateverWasDecodedBefore) {
  std::vector<uint8_t> fresh;
  // Clears the record, seeks to ms and runs to the end report, then returns that run's PCM. It
  // checks that the run ends with end of file and that its first block starts exactly at ms.
  const auto deliverFrom = [](Reader& reader, RecordingCallback& callback, DWORD ms) {
    callback.Clear();
    EXPECT_EQ(reader->Seek(ms), S_OK);
    EXPECT_EQ(reader->Start(), S_OK);
    EXPECT_TRUE(callback.WaitForStatus());
    const auto calls = callback.Calls();
    EXPECT_EQ(calls.back().status, WMT_EOF);
    EXPECT_EQ(calls.front().time, ms);
    return callback.Pcm();
  };
  for (const char* file :
       {"v2-44k-stereo.wma", "v1-22k-mono.wma", "v1-48k-stereo.wma", "v2-8k-mono.wma"}) {
    // For each position, a fresh reader gives the expected PCM. A second reader must then match it
    // after a whole-file run, and again after a run stopped early.
    for (DWORD ms : {300u, 700u, 900u}) {
      SCOPED_TRACE(std::string(file) + " at " + std::to_string(ms) + " ms");
      RecordingCallback freshCallback;
      Reader freshReader(file, freshCallback);
      const auto expected = deliverFrom(freshReader, freshCallback, ms);
      ASSERT_FALSE(expected.empty());

      RecordingCallback callback;
      Reader reader(file, callback);
      // After the whole file; after a seek elsewhere and a stop inside its delivery.
      EXPECT_EQ(deliverFrom(reader, callback, 0), ReadBytes(WmaFixture(PcmOf(file))));
      EXPECT_EQ(deliverFrom(reader, callback, ms), expected);
      // Stopping inside the second sample leaves the decoder partway through a run begun at ms / 3
      // (100, 233 or 300 ms), which the next seek must not carry over.
      callback.onSample = [&](size_t n) {
        if (n == 2) reader->Stop();
      };
      callback.Clear();
      ASSERT_EQ(reader->Seek(ms / 3), S_OK);
      ASSERT_EQ(reader->Start(), S_OK);
      ASSERT_TRUE(callback.WaitForSamples(2));
      reader->Stop();
      // The hook is cleared so that the final delivery runs to its end.
      callback.onSample = nullptr;
      EXPECT_EQ(deliverFrom(reader, callback, ms), expected);
    }
  }
}

// Stopping from the second sample call must leave exactly two recorded calls. After a seek to 3000
// ms and a new Start, the first new block must be stamped 3000.
TEST(ReaderSeek, StopSeekStartWhileDeliveringGoesOnFromTheNewPosition) {
  RecordingCallback callback;
  Reader reader("v2-22k-mono-4s.wma", callback);
  callback.onSample = [&](size_t n) {
    if (n == 2) reader->Stop();
  };
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(callback.WaitForSamples(2));
  const size_t before = callback.Calls().size();
  ASSERT_EQ(before, 2u);
  ASSERT_EQ(reader->Seek(3000), S_OK);
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(callback.WaitForStatus());
  const auto calls = callback.Calls();
  ASSERT_GT(calls.size(), before);
  // Index before is the first call of the new run, since the stopped run recorded exactly before
  // calls.
  EXPECT_EQ(calls[before].time, 3000u);
}

// The test drops the only reference to the reader inside the reader's own end report. It then
// waits for the callback's count to return to 1, which shows the reader let go of the callback
// with no outside Stop.
TEST(ReaderRelease, FromInsideTheStatusCallEndsTheThreadAndFreesTheReader) {
  RecordingCallback callback;
  IWMAudioReader* reader = nullptr;
  ASSERT_EQ(WMAudioCreateReader(win32::Utf8ToUtf16(WmaFixture("v2-8k-mono.wma")).c_str(), &callback,
                                &reader, nullptr),
            S_OK);
  callback.onStatus = [&](WMT_STATUS) { reader->Release(); };
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(callback.WaitFor([&] { return callback.references == 1u; }));
}

// Releasing while samples are still coming must stop the delivery thread before the reader is
// freed. Release returns zero, and by then the reader's reference to the callback is gone.
TEST(ReaderRelease, WhileDeliveringStopsTheThreadFirst) {
  RecordingCallback callback;
  IWMAudioReader* reader = nullptr;
  ASSERT_EQ(WMAudioCreateReader(win32::Utf8ToUtf16(WmaFixture("v2-44k-stereo.wma")).c_str(),
                                &callback, &reader, nullptr),
            S_OK);
  ASSERT_EQ(reader->Start(), S_OK);
  ASSERT_TRUE(callback.WaitForSamples(1));
  EXPECT_EQ(reader->Release(), 0u);
  EXPECT_EQ(callback.references, 1u);
}

TEST(ReaderDamage, ADamagedFileEndsWithAStatusAndNoCrash) {
  TempFolder folder;
  const auto wma = ReadBytes(WmaFixture("v2-44k-stereo.wma"));
  auto truncated =
      std::vector<uint8_t>(wma.begin(), wma.begin() + static_cast<long>(wma.size() / 2));
  auto scrambled = wma;
  // From byte 6000 on, every seventh byte is XORed with 0x5A, and bytes before 6000 stay as they
  // were.
  for (size_t i = 6000; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
  WriteBytes(folder.File("truncated.wma"), truncated);
  WriteBytes(folder.File("scrambled.wma"), scrambled);
  struct Case {
    const char* name;
    bool mayEnd;  // whether the end of the file may be reported instead of an error
  };
  // A file cut short is never read to a clean end.
  for (const Case& c : {Case{"truncated.wma", false}, Case{"scrambled.wma", true}}) {
    SCOPED_TRACE(c.name);
    RecordingCallback callback;
    IWMAudioReader* reader = nullptr;
    ASSERT_EQ(WMAudioCreateReader(win32::Utf8ToUtf16(folder.File(c.name)).c_str(), &callback,
                                  &reader, nullptr),
              S_OK);
    ASSERT_EQ(reader->Start(), S_OK);
    ASSERT_TRUE(callback.WaitForStatus());
    const WMT_STATUS status = callback.Calls().back().status;
    // The truncated file must end in WMT_READ_ERROR, while the scrambled one may end in either
    // WMT_READ_ERROR or WMT_EOF.
    EXPECT_TRUE(status == WMT_READ_ERROR || (c.mayEnd && status == WMT_EOF)) << status;
    reader->Release();
  }
}

}  // namespace
