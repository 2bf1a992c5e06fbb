// Inputs that once made a run write without end, and inputs of their kind, converted as a host
// converts them: each conversion ends by itself within a second, writes no more than its bytes
// could hold at the smallest frames there are, and a stop in the middle of it returns within
// 100 ms. A stream that was taken has a size, however long it seems.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "tests/engine/modules/mpeg/ModuleHost.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// A frame with a zero body. version: 3 MPEG-1, 2 MPEG-2, 0 MPEG 2.5.
std::vector<uint8_t> Frame(int version, int layer, int bitRateIndex, int rateBits, size_t length) {
  const uint32_t word = 0xFFE00000u | uint32_t(version) << 19 | uint32_t(4 - layer) << 17 |
                        1u << 16 | uint32_t(bitRateIndex) << 12 | uint32_t(rateBits) << 10;
  std::vector<uint8_t> frame(length, 0);
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(word >> (24 - 8 * i));
  return frame;
}

// MPEG-1 Layer III at 44100 Hz, two channels: 32 kbit/s is 104 bytes, 40 kbit/s 130.
std::vector<uint8_t> Layer3(int bitRateIndex) {
  return Frame(3, 3, bitRateIndex, 0, bitRateIndex == 1 ? 104 : 130);
}

// An encoder's header frame ("Xing" behind the side information) that names `count` frames.
std::vector<uint8_t> XingFrame(uint32_t count) {
  std::vector<uint8_t> frame = Layer3(1);
  std::memcpy(frame.data() + 36, "Xing", 4);
  const uint32_t fields[] = {1, count};
  for (int f = 0; f < 2; ++f)
    for (int i = 0; i < 4; ++i)
      frame[40 + 4 * f + i] = static_cast<uint8_t>(fields[f] >> (24 - 8 * i));
  return frame;
}

struct Hostile {
  const char* Name;
  std::vector<uint8_t> Bytes;
};

std::vector<Hostile> HostileInputs() {
  std::vector<Hostile> inputs;
  // The kind that made a run write silence without end: a header frame naming four billion
  // frames in 1150 bytes, so that the mean frame length was a fraction of a byte and a gap of
  // 500 bytes was taken for two billion lost frames, all written in one frame step.
  inputs.push_back({"a count of four billion frames and a gap",
                    Joined({XingFrame(0xFFFFFFF0u), Layer3(1), Layer3(2),
                            std::vector<uint8_t>(500, 0), Layer3(1), Layer3(1), Layer3(1)})});
  // The same count with gaps of 0xFF bytes between frames of both bit rates.
  {
    std::vector<uint8_t> bytes = XingFrame(0xFFFFFFFFu);
    for (int i = 0; i < 6; ++i)
      bytes = Joined({bytes, Layer3(1 + i % 2), std::vector<uint8_t>(60 + 50 * i, 0xFF)});
    inputs.push_back(
        {"a count of four billion frames and many gaps", Joined({bytes, Layer3(1), Layer3(2)})});
  }
  // The smallest frames there are, around a gap of 1536 bytes on their grid: 48 lost frames.
  // MPEG-2 Layer II at 8 kbit/s and 24000 Hz: 48 bytes, 1152 samples.
  {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 4; ++i) bytes = Joined({bytes, Frame(2, 2, 1, 1, 48)});
    bytes.resize(bytes.size() + 1536, 0);
    for (int i = 0; i < 4; ++i) bytes = Joined({bytes, Frame(2, 2, 1, 1, 48)});
    inputs.push_back({"the smallest frames around a gap", bytes});
  }
  return inputs;
}

class HostileStreams : public PlayerTest<ModuleLibrary> {
 protected:
  TempFolder folder_;
};

// The most output a run of `inputBytes` can write: the most samples a byte of a stream holds
// is 24 (MPEG-2 Layer II at 8 kbit/s and 24000 Hz), each sample frame 4 bytes of output, and
// the block's rounding.
int64_t MostOutput(size_t inputBytes) { return static_cast<int64_t>(inputBytes) * 24 * 4 + 16384; }

TEST_F(HostileStreams, EachConversionEndsByItselfWithBoundedOutput) {
  for (const Hostile& input : HostileInputs()) {
    SCOPED_TRACE(input.Name);
    const fs::path path = folder_.path() / "hostile.mp3";
    WriteBytes(path, input.Bytes);
    CountingOutput output;
    output.Install(*qv_, h_);
    ASSERT_TRUE(qv_->QVSetInputName(h_, path.c_str()));
    ASSERT_TRUE(qv_->QVOpen(h_));
    ASSERT_TRUE(qv_->QVInitStream(h_));
    const int32_t size = qv_->QVGetSize(h_);
    EXPECT_GE(size, 0);
    const auto start = steady_clock::now();
    ASSERT_TRUE(qv_->QVPlay(h_));
    EXPECT_EQ(WaitWhileRunning(*qv_, h_, seconds(1)), pmFinished);
    const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
    EXPECT_LT(took, milliseconds(1000)) << took.count() << " ms";
    EXPECT_LE(output.bytes.load(), MostOutput(input.Bytes.size()));
    EXPECT_TRUE(qv_->QVClose(h_));
  }
}

// Into a WAV file, paced as the output paces it: a stop returns within 100 ms wherever the run
// is, and the file holds no more than the input could.
TEST_F(HostileStreams, AStopReturnsAtOnce) {
  for (const Hostile& input : HostileInputs()) {
    SCOPED_TRACE(input.Name);
    const fs::path path = folder_.path() / "hostile.mp3";
    const fs::path wav = folder_.path() / "hostile.wav";
    WriteBytes(path, input.Bytes);
    for (const int blocks : {0, 1, 3}) {
      SCOPED_TRACE(testing::Message() << "stopped after " << blocks << " blocks");
      ASSERT_TRUE(qv_->QVSetOutputMode(h_, omFile));
      ASSERT_TRUE(qv_->QVSetOutputName(h_, wav.c_str()));
      ASSERT_TRUE(qv_->QVSetInputName(h_, path.c_str()));
      ASSERT_TRUE(qv_->QVOpen(h_));
      ASSERT_TRUE(qv_->QVInitStream(h_));
      ASSERT_TRUE(qv_->QVPlay(h_));
      // A block of the output is 16384 bytes behind the 44-byte header; a run that writes
      // fewer is stopped once it has ended (QVStop takes a finished run too).
      WaitFor(
          [&] {
            std::error_code error;
            const auto written = fs::file_size(wav, error);
            return !error && written >= 44 + 16384u * static_cast<uintmax_t>(blocks);
          },
          seconds(1));
      const auto stopping = steady_clock::now();
      EXPECT_TRUE(qv_->QVStop(h_));
      const auto took = duration_cast<milliseconds>(steady_clock::now() - stopping);
      EXPECT_LT(took, milliseconds(100)) << took.count() << " ms";
      EXPECT_EQ(qv_->QVGetPlayerMode(h_), pmOpen);
      EXPECT_TRUE(qv_->QVClose(h_));
      EXPECT_LE(static_cast<int64_t>(fs::file_size(wav)), 44 + MostOutput(input.Bytes.size()));
    }
  }
}

// A stream taken by QVInitStream has a size, never the -1 of a refused call nor a negative
// one: frames of MPEG 2.5 Layer II at 8 kbit/s and 8000 Hz (144 bytes, 144 ms) in front of 5 GB
// of zeros (a sparse file) seem to last 58 days, more than the answer holds: the longest one.
TEST_F(HostileStreams, AStreamTakenHasASize) {
  const fs::path path = folder_.path() / "long.mp2";
  std::vector<uint8_t> frames;
  for (int i = 0; i < 3; ++i) frames = Joined({frames, Frame(0, 2, 1, 2, 144)});
  WriteBytes(path, frames);
  {
    const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, off_t{5} << 30), 0);
    ::close(file);
  }
  ASSERT_TRUE(qv_->QVSetInputName(h_, path.c_str()));
  ASSERT_TRUE(qv_->QVOpen(h_));
  ASSERT_TRUE(qv_->QVInitStream(h_));
  EXPECT_EQ(qv_->QVGetSize(h_), 2147483647);
  EXPECT_TRUE(qv_->QVClose(h_));
}

}  // namespace
