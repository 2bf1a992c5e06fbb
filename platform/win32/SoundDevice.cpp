#include "platform/win32/SoundDevice.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/SoundRecord.h"

namespace win32 {
namespace {

// ALSA's own configuration cache is shared by every handle; opening, closing and freeing it
// go through one lock.
std::mutex alsaLock;

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* OpenAlsa() {
  snd_lib_error_set_handler(QuietAlsa);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) pcm = nullptr;
  return pcm;
}

void CloseAlsa(snd_pcm_t* pcm) {
  snd_pcm_close(pcm);
  // Nothing else keeps the configuration alive once the handle is gone.
  snd_config_update_free_global();
}

bool AlsaDeviceOpens() {
  std::lock_guard<std::mutex> lock(alsaLock);
  snd_pcm_t* pcm = OpenAlsa();
  if (pcm == nullptr) {
    snd_config_update_free_global();
    return false;
  }
  CloseAlsa(pcm);
  return true;
}

int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepUntil(int64_t microseconds) {
  std::this_thread::sleep_until(
      std::chrono::steady_clock::time_point(std::chrono::microseconds(microseconds)));
}

// The virtual device's queue in microseconds: none unless the variable gives one.
int64_t VirtualQueue() {
  const char* text = std::getenv(SOUND_DEVICE_VARIABLE "_QUEUE");
  if (text == nullptr) return 0;
  const long milliseconds = std::strtol(text, nullptr, 10);
  return std::clamp<long>(milliseconds, 0, 10000) * int64_t{1000};
}

// The virtual device's record, appended to (-1: none).
int OpenRecord() {
  const char* path = std::getenv(SOUND_DEVICE_VARIABLE "_RECORD");
  if (path == nullptr || *path == '\0') return -1;
  return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

// One entry in one write, so that the entries of streams on other threads never interleave.
void AppendRecord(int record, SoundRecordKind kind, uint32_t stream, int64_t time, const void* data,
                  size_t bytes) {
  if (record < 0) return;
  SoundRecordEntry entry{kind, stream, time, static_cast<uint32_t>(bytes), 0};
  iovec parts[2] = {{&entry, sizeof entry}, {const_cast<void*>(data), bytes}};
  [[maybe_unused]] const ssize_t written = ::writev(record, parts, bytes != 0 ? 2 : 1);
}

std::atomic<uint32_t> streamsOpened{0};

// How much an ALSA device holds before it starts to play.
constexpr uint32_t StartMilliseconds = 20;

}  // namespace

SoundDeviceKind SelectedSoundDevice() {
  const char* chosen = std::getenv(SOUND_DEVICE_VARIABLE);
  if (chosen != nullptr && *chosen != '\0') {
    if (std::strcmp(chosen, "none") == 0) return SoundDeviceKind::None;
    if (std::strcmp(chosen, "virtual") == 0) return SoundDeviceKind::Virtual;
    if (std::strcmp(chosen, "alsa") == 0) return SoundDeviceKind::Alsa;
  }
  // The machine does not change its cards while we run: probe once.
  static const SoundDeviceKind probed =
      AlsaDeviceOpens() ? SoundDeviceKind::Alsa : SoundDeviceKind::Virtual;
  return probed;
}

bool PlayableFormat(const PcmFormat& format) {
  return (format.channels == 1 || format.channels == 2) &&
         (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.samplesPerSec >= 100 &&
         format.samplesPerSec <= 200000;
}

bool SoundStream::Open(SoundDeviceKind kind, const PcmFormat& format) {
  Close();
  if (!PlayableFormat(format)) return false;
  format_ = format;
  if (kind == SoundDeviceKind::None) return false;
  if (kind == SoundDeviceKind::Alsa) {
    std::lock_guard<std::mutex> lock(alsaLock);
    snd_pcm_t* pcm = OpenAlsa();
    if (pcm == nullptr) {
      snd_config_update_free_global();
      return false;
    }
    const snd_pcm_format_t sampleFormat =
        format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // A quarter of a second of latency: enough to ride over a busy machine.
    if (snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                           format.samplesPerSec, 1, 250000) < 0) {
      CloseAlsa(pcm);
      return false;
    }
    // Playing starts once a few milliseconds are queued, not once the queue is full: a writer
    // that keeps pace with the rate (DirectSound's buffer) is heard that soon after it writes.
    snd_pcm_sw_params_t* software = nullptr;
    if (snd_pcm_sw_params_malloc(&software) == 0) {
      if (snd_pcm_sw_params_current(pcm, software) == 0 &&
          snd_pcm_sw_params_set_start_threshold(
              pcm, software, format.samplesPerSec * StartMilliseconds / 1000) == 0)
        snd_pcm_sw_params(pcm, software);
      snd_pcm_sw_params_free(software);
    }
    pcm_ = pcm;
  } else {
    queue_ = VirtualQueue();
    record_ = OpenRecord();
    // Every module carries a copy of this layer: the counter's address tells the copies'
    // streams apart in a record they share.
    number_ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&streamsOpened) >> 4) * 4099u +
              ++streamsOpened;
    const uint32_t shape[3] = {format.channels, format.samplesPerSec, format.bitsPerSample};
    AppendRecord(record_, SoundRecordKind::Open, number_, NowMicroseconds(), shape, sizeof shape);
  }
  clock_ = 0;
  written_ = 0;
  open_ = true;
  return true;
}

void SoundStream::Write(const uint8_t* data, size_t bytes, double leftGain, double rightGain) {
  if (!open_ || bytes == 0) return;
  const uint32_t align = format_.BlockAlign();
  bytes -= bytes % align;
  if (bytes == 0) return;
  written_ += bytes;
  std::vector<uint8_t> scaled(data, data + bytes);
  ApplyGains(scaled.data(), bytes, format_, leftGain, rightGain);
  if (pcm_ == nullptr) {
    // The virtual device: the samples sound after those queued before them, or at once when
    // the device ran dry; the writer goes on once the queue holds no more than its length.
    const int64_t now = NowMicroseconds();
    if (clock_ < now) clock_ = now;
    AppendRecord(record_, SoundRecordKind::Play, number_, clock_, scaled.data(), bytes);
    clock_ += static_cast<int64_t>(bytes) * 1000000 / format_.BytesPerSec();
    SleepUntil(clock_ - queue_);
    return;
  }
  auto* pcm = static_cast<snd_pcm_t*>(pcm_);
  const uint8_t* at = scaled.data();
  snd_pcm_uframes_t frames = bytes / align;
  while (frames > 0) {
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm, at, frames);
    if (written < 0) {
      // An underrun or a suspend: recover and go on; anything else loses this block.
      if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) return;
      continue;
    }
    frames -= static_cast<snd_pcm_uframes_t>(written);
    at += static_cast<size_t>(written) * align;
  }
}

uint64_t SoundStream::VirtualQueued() const {
  const int64_t left = clock_ - NowMicroseconds();
  if (left <= 0) return 0;
  // Rounded up to whole sample frames: a sample counts as heard only once it has sounded.
  const uint32_t align = format_.BlockAlign();
  const uint64_t frames = (static_cast<uint64_t>(left) * format_.samplesPerSec + 999999) / 1000000;
  return std::min<uint64_t>(frames * align, written_);
}

uint64_t SoundStream::Played() {
  if (!open_) return written_;
  if (pcm_ == nullptr) return written_ - VirtualQueued();
  auto* pcm = static_cast<snd_pcm_t*>(pcm_);
  snd_pcm_sframes_t delay = 0;
  // A device that ran dry (or failed) holds nothing more.
  if (snd_pcm_delay(pcm, &delay) < 0 || delay < 0) delay = 0;
  const uint64_t queued = static_cast<uint64_t>(delay) * format_.BlockAlign();
  return written_ - std::min(queued, written_);
}

void SoundStream::Start() {
  if (!open_ || pcm_ == nullptr) return;
  auto* pcm = static_cast<snd_pcm_t*>(pcm_);
  if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm);
}

void SoundStream::Drop() {
  if (!open_) return;
  if (pcm_ == nullptr) {
    const int64_t now = NowMicroseconds();
    if (clock_ > now) AppendRecord(record_, SoundRecordKind::Drop, number_, now, nullptr, 0);
    clock_ = 0;
    return;
  }
  auto* pcm = static_cast<snd_pcm_t*>(pcm_);
  snd_pcm_drop(pcm);
  snd_pcm_prepare(pcm);
}

void SoundStream::Close() {
  if (!open_) return;
  open_ = false;
  if (pcm_ == nullptr) {
    // What the queue holds plays out, as it does on a card.
    SleepUntil(clock_);
    if (record_ >= 0) ::close(record_);
    record_ = -1;
    return;
  }
  auto* pcm = static_cast<snd_pcm_t*>(pcm_);
  snd_pcm_drain(pcm);
  std::lock_guard<std::mutex> lock(alsaLock);
  CloseAlsa(pcm);
  pcm_ = nullptr;
}

void ApplyGains(uint8_t* data, size_t bytes, const PcmFormat& format, double leftGain,
                double rightGain) {
  if (leftGain >= 1.0 && rightGain >= 1.0) return;
  const double gains[2] = {leftGain, format.channels == 2 ? rightGain : leftGain};
  if (format.bitsPerSample == 8) {
    for (size_t i = 0; i < bytes; ++i) {
      const double centred = (static_cast<int>(data[i]) - 128) * gains[i % format.channels];
      data[i] = static_cast<uint8_t>(static_cast<int>(centred) + 128);
    }
    return;
  }
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const auto sample = static_cast<int16_t>(data[i] | data[i + 1] << 8);
    const auto scaled =
        static_cast<int16_t>(static_cast<int>(sample * gains[(i / 2) % format.channels]));
    data[i] = static_cast<uint8_t>(scaled & 0xFF);
    data[i + 1] = static_cast<uint8_t>((scaled >> 8) & 0xFF);
  }
}

}  // namespace win32
