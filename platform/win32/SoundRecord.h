// The record a virtual sound device keeps of what it plays, for whoever wants to know what
// reached the ear and when: a sequence of entries, each a SoundRecordEntry followed by its
// `bytes` bytes. Times are steady-clock microseconds.
//
// A stream's entries, by its number (a stream opened later may have the same): one Open (three
// 32-bit values follow: channels, samples per second, bits per sample), then Play entries (the
// samples that follow sound from `time` on, one after the other, the volume applied) and Drop
// entries (what the stream had queued and not yet played at `time` is never heard).
#pragma once

#include <cstdint>

namespace win32 {

enum class SoundRecordKind : uint32_t { Open = 1, Play = 2, Drop = 3 };

struct SoundRecordEntry {
  SoundRecordKind kind;
  uint32_t stream;
  int64_t time;
  uint32_t bytes;
  uint32_t reserved;
};

}  // namespace win32
