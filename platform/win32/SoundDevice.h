// The sound device behind wave output and DirectSound: the machine's ALSA device, or a virtual
// device that consumes samples at the real rate without playing them, or none at all.
//
// The environment variable that the product's build names (SOUND_DEVICE_VARIABLE) chooses:
// "none" (no device), "virtual" or "alsa". Without it, the ALSA default device is used when it
// can be opened, else the virtual one. The variable is read at every call, so a process may
// change it between opens.
//
// The virtual device plays what it takes at once unless the variable's name with "_QUEUE"
// gives it a queue of that many milliseconds, which it plays out in real time as a sound card
// does. With the variable's name and "_RECORD" naming a file, it appends to that file what it
// plays and when (the record's format is in SoundRecord.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/Types.h"

namespace win32 {

enum class SoundDeviceKind { None, Virtual, Alsa };

SoundDeviceKind SelectedSoundDevice();

// Interleaved PCM: 8-bit unsigned or 16-bit signed little-endian samples.
struct PcmFormat {
  uint32_t channels = 2;
  uint32_t samplesPerSec = 44100;
  uint32_t bitsPerSample = 16;
  uint32_t BlockAlign() const { return channels * bitsPerSample / 8; }
  uint32_t BytesPerSec() const { return BlockAlign() * samplesPerSec; }
};

// Whether a device can play the format (PCM, 1 or 2 channels, 8 or 16 bits, 100 to 200000 Hz).
bool PlayableFormat(const PcmFormat& format);

// One stream of samples to the device. Write blocks while the device is busy, so a writer is
// paced at the real rate; used by one thread at a time.
class SoundStream {
 public:
  SoundStream() = default;
  ~SoundStream() { Close(); }
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // False when the device cannot take the format (or is none).
  bool Open(SoundDeviceKind kind, const PcmFormat& format);
  // Plays the bytes (whole sample frames) with the channels' gains (0 to 1); returns when the
  // device has taken them into its queue.
  void Write(const uint8_t* data, size_t bytes, double leftGain, double rightGain);
  // Bytes written since the open and bytes of them that have been heard; the rest is in the
  // device's queue. What a drop discards counts as heard.
  uint64_t Written() const { return written_; }
  uint64_t Played();
  // Plays what the device holds also when it is less than the device waits for before it
  // starts: the writer has no more for now.
  void Start();
  // Discards what the device holds and has not played yet: none of it is heard.
  void Drop();
  // Plays out what the device holds, then closes.
  void Close();

  const PcmFormat& Format() const { return format_; }

 private:
  // Virtual device: bytes of its queue not yet heard.
  uint64_t VirtualQueued() const;

  void* pcm_ = nullptr;  // the ALSA handle; none for the virtual device
  bool open_ = false;
  PcmFormat format_;
  uint64_t written_ = 0;
  // Virtual device: the queue's length, steady-clock microseconds at which its samples end,
  // and the record it keeps (-1: none) with this stream's number in it.
  int64_t queue_ = 0;
  int64_t clock_ = 0;
  int record_ = -1;
  uint32_t number_ = 0;
};

// Scales interleaved samples in place by the channels' gains.
void ApplyGains(uint8_t* data, size_t bytes, const PcmFormat& format, double leftGain,
                double rightGain);

}  // namespace win32
