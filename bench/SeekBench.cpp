// Seeks in a three-hour stream: teskdec.dll's QVSetPos against libavformat's av_seek_frame on
// the same file, in the same run.
//
// Usage: build-dir/bench/SeekBench [rounds]
//   rounds: how many times each seek is made by each side, default 5
//
// The stream is made on the first run in the build folder's bench/ (about 190 MB): the frames of
// tests/fixtures/layer3/m1_44k_vbr.mp3 (lame -V2, 44.1 kHz joint stereo) without lame's header
// frame, as lame -t writes them, repeated for three hours. So it has no table of positions and
// its bit rate changes from frame to frame: the module counts its frames to land on the one that
// holds the time, libavformat estimates the place from the bit rate. Ours is QVSetPos on a run
// paused just after it started, in a new player each round (nothing but the stream's first
// megabyte counted yet: the seek scans the headers from there), then a second seek back to
// the first target in the same player (the frames are counted by then). libavformat's is
// av_seek_frame and reading to the first packet, in a newly opened file each round. Prints the
// median wall-clock milliseconds of each and where each lands: ours on the frame that holds
// the time sought (QVGetPos, truncated to the millisecond), libavformat wherever its estimate
// leads (the first packet's time).
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/CountingOutput.h"
#include "engine/PluginInterface.h"
#include "tests/support/LoadedModule.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double FrameMs = 1152 * 1000.0 / 44100;
constexpr double StreamSeconds = 3 * 3600;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Bytes of the MPEG-1 Layer III frame at 44.1 kHz whose header `bytes` begins with.
size_t FrameLength(const uint8_t* bytes) {
  static constexpr int kbps[15] = {0,   32,  40,  48,  56,  64,  80, 96,
                                   112, 128, 160, 192, 224, 256, 320};
  return static_cast<size_t>(kbps[bytes[2] >> 4] * 144000 / 44100 + ((bytes[2] >> 1) & 1));
}

// The three-hour stream at `path`, made unless it is there already; false when it cannot be.
bool MakeStream(const std::string& path) {
  const auto frames = static_cast<size_t>(StreamSeconds * 1000.0 / FrameMs) + 1;
  std::ifstream in(BRASSEL_FIXTURES_DIR "/layer3/m1_44k_vbr.mp3", std::ios::binary);
  const std::vector<uint8_t> source((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  // The frames behind the header frame, each whole.
  std::vector<std::pair<size_t, size_t>> pieces;
  for (size_t at = source.empty() ? 0 : FrameLength(source.data()); at + 4 <= source.size();) {
    const size_t length = FrameLength(source.data() + at);
    if (source[at] != 0xFF || length == 0 || at + length > source.size()) break;
    pieces.emplace_back(at, length);
    at += length;
  }
  if (pieces.size() < 10) return false;
  std::error_code error;
  if (std::filesystem::exists(path, error)) return true;
  const std::string partial = path + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    for (size_t f = 0; f < frames; ++f) {
      const auto& piece = pieces[f % pieces.size()];
      out.write(reinterpret_cast<const char*>(source.data() + piece.first),
                static_cast<std::streamsize>(piece.second));
    }
    if (!out) return false;
  }
  std::filesystem::rename(partial, path, error);
  return !error;
}

struct Landing {
  double Ms = -1;        // the seek's own time
  int64_t LandsAt = -1;  // the position it reached, ms
};

// A player of the module with a run of `path` paused just after it started.
struct PausedRun {
  PausedRun(const QVExports& qv, const std::string& path) : qv(qv) {
    h = qv.QVInitModule();
    ready = h != 0 && qv.QVSetInputMode(h, imFile) && qv.QVSetInputName(h, path.c_str()) &&
            qv.QVSetOutputMode(h, omCallback) &&
            qv.QVSetOutCB(h, CountingOutput::Data, CountingOutput::Action, output.User()) &&
            qv.QVOpen(h) && qv.QVInitStream(h) && qv.QVPlay(h) && qv.QVPause(h);
  }
  ~PausedRun() {
    if (h == 0) return;
    qv.QVStop(h);
    qv.QVClose(h);
    qv.QVDeInitModule(h);
  }
  Landing Seek(int64_t ms) {
    Landing landing;
    if (!ready) return landing;
    const auto start = Clock::now();
    const bool sought = qv.QVSetPos(h, static_cast<uint32_t>(ms));
    const auto end = Clock::now();
    if (!sought) return landing;
    landing.Ms = Milliseconds(end - start);
    landing.LandsAt = qv.QVGetPos(h);
    return landing;
  }

  const QVExports& qv;
  CountingOutput output;
  QVHandle h = 0;
  bool ready = false;
};

// av_seek_frame to `ms` and the first packet read behind it, in a newly opened file.
Landing SeekWithLibavformat(const std::string& path, int64_t ms) {
  Landing landing;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return landing;
  AVPacket* packet = av_packet_alloc();
  if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0) {
    const auto start = Clock::now();
    const bool read =
        av_seek_frame(format, -1, ms * (AV_TIME_BASE / 1000), AVSEEK_FLAG_BACKWARD) >= 0 &&
        av_read_frame(format, packet) >= 0;
    const auto end = Clock::now();
    if (read) {
      landing.Ms = Milliseconds(end - start);
      const AVRational base = format->streams[packet->stream_index]->time_base;
      landing.LandsAt = av_rescale_q(packet->pts, base, AVRational{1, 1000});
      av_packet_unref(packet);
    }
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return landing;
}

std::string Clock3(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld",
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string path = BRASSEL_BINARY_DIR "/bench/seek-3h-vbr.mp3";
  std::filesystem::create_directories(BRASSEL_BINARY_DIR "/bench");
  if (!MakeStream(path)) {
    std::fprintf(stderr, "could not make %s\n", path.c_str());
    return 1;
  }
  av_log_set_level(AV_LOG_ERROR);
  const LoadedModule module(TESKDEC_PATH);
  if (!module.Loaded()) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  const QVExports& qv = *module;
  std::printf("%s: %.0f MB, three hours of Layer III at 44.1 kHz, variable bit rate, no table\n",
              path.c_str(), static_cast<double>(std::filesystem::file_size(path)) / 1e6);
  std::printf("median of %d rounds, wall-clock ms\n", rounds);
  std::printf("%-13s %-22s %9s %-13s %9s %-13s\n", "time sought", "", "ours ms", "ours lands",
              "libav ms", "libav lands");

  const std::vector<int64_t> targets{1800000, 5400000, 10740000};
  int status = 0;
  for (int64_t target : targets) {
    std::vector<double> first, again, theirs;
    Landing ours, back, libav;
    for (int round = 0; round < rounds; ++round) {
      PausedRun run(qv, path);
      ours = run.Seek(target);
      // Back to the first target: those frames are counted by now.
      back = run.Seek(targets.front());
      libav = SeekWithLibavformat(path, target);
      if (ours.Ms < 0 || back.Ms < 0 || libav.Ms < 0) {
        std::fprintf(stderr, "a seek to %s failed\n", Clock3(target).c_str());
        status = 1;
        break;
      }
      first.push_back(ours.Ms);
      again.push_back(back.Ms);
      theirs.push_back(libav.Ms);
    }
    if (first.empty()) continue;
    // The frame that holds the time, as the module gives positions.
    const auto holding = static_cast<int64_t>(static_cast<uint32_t>(
        static_cast<double>(static_cast<uint32_t>(static_cast<double>(target) / FrameMs)) *
        FrameMs));
    std::printf("%-13s %-22s %9.2f %-13s %9.3f %-13s\n", Clock3(target).c_str(), "first seek",
                Median(first), Clock3(ours.LandsAt).c_str(), Median(theirs),
                Clock3(libav.LandsAt).c_str());
    std::printf("%-13s %-22s %9.2f %-13s\n", "", ("then to " + Clock3(targets.front())).c_str(),
                Median(again), Clock3(back.LandsAt).c_str());
    std::printf("%-13s %-22s %9s %-13s\n", "", "frame holding the time", "",
                Clock3(holding).c_str());
    if (ours.LandsAt != holding) status = 1;
  }
  return status;
}
