// The virtual sound device with a queue that it plays out in real time, as a card does, and the
// record it keeps of what it played: what reached the ear, and when.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/SoundRecord.h"
#include "tests/support/SoundDevices.h"
#include "tests/support/TempFolder.h"

// What one stream of the device played: stretches of samples heard back to back.
class PlayedSound {
 public:
  using Clock = std::chrono::steady_clock;

  struct Stretch {
    int64_t start = 0;  // steady-clock microseconds at which its first sample sounded
    std::vector<uint8_t> samples;
  };

  uint32_t BytesPerSecond() const { return bytesPerSecond_; }
  const std::vector<Stretch>& Stretches() const { return stretches_; }
  // Bytes the device was given, heard or dropped.
  uint64_t Given() const { return given_; }

  // The samples heard before the time, in order, the breaks between stretches left out.
  std::vector<uint8_t> HeardBy(Clock::time_point time) const {
    const int64_t until = Microseconds(time);
    std::vector<uint8_t> heard;
    for (const Stretch& s : stretches_) {
      if (s.start >= until) break;
      const size_t bytes = std::min(s.samples.size(), BytesIn(until - s.start));
      heard.insert(heard.end(), s.samples.begin(),
                   s.samples.begin() + static_cast<std::ptrdiff_t>(bytes));
    }
    return heard;
  }
  std::vector<uint8_t> Heard() const { return HeardBy(Clock::time_point::max()); }

  // When the last sample heard ended; the epoch when nothing was heard.
  Clock::time_point End() const {
    if (stretches_.empty()) return Clock::time_point{};
    const Stretch& last = stretches_.back();
    return TimeOf(last.start + DurationOf(last.samples.size()));
  }

  // When the first stretch of silence (zero samples) of at least `least` microseconds that
  // begins at or after `from` begins; the end of the sound heard when there is none.
  Clock::time_point SilenceAfter(Clock::time_point from, int64_t least) const {
    const int64_t after = Microseconds(from);
    const size_t run = std::max<size_t>(BytesIn(least), 1);
    for (const Stretch& s : stretches_) {
      size_t zeros = 0;
      for (size_t i = 0; i < s.samples.size(); ++i) {
        zeros = s.samples[i] == 0 ? zeros + 1 : 0;
        if (zeros < run) continue;
        const int64_t begins = s.start + DurationOf(i + 1 - zeros);
        if (begins >= after) return TimeOf(begins);
      }
    }
    return End();
  }

  // Reads the streams of a record file in the order they were opened; an entry still being
  // written at its end is left out.
  static std::vector<PlayedSound> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::vector<PlayedSound> streams;
    std::vector<uint32_t> numbers;
    size_t at = 0;
    win32::SoundRecordEntry entry{};
    while (at + sizeof entry <= bytes.size()) {
      std::memcpy(&entry, bytes.data() + at, sizeof entry);
      if (at + sizeof entry + entry.bytes > bytes.size()) break;
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.data() + at + sizeof entry);
      at += sizeof entry + entry.bytes;
      if (entry.kind == win32::SoundRecordKind::Open && entry.bytes == 12) {
        uint32_t shape[3];
        std::memcpy(shape, data, sizeof shape);
        PlayedSound opened;
        opened.bytesPerSecond_ = shape[0] * shape[1] * (shape[2] / 8);
        streams.push_back(opened);
        numbers.push_back(entry.stream);
        continue;
      }
      // The stream opened last of that number.
      const auto found = std::find(numbers.rbegin(), numbers.rend(), entry.stream);
      if (found == numbers.rend()) continue;
      PlayedSound& stream = streams[static_cast<size_t>(numbers.rend() - found) - 1];
      if (entry.kind == win32::SoundRecordKind::Play)
        stream.Add(entry.time, data, entry.bytes);
      else if (entry.kind == win32::SoundRecordKind::Drop)
        stream.DropFrom(entry.time);
    }
    return streams;
  }

 private:
  static int64_t Microseconds(Clock::time_point time) {
    if (time == Clock::time_point::max()) return INT64_MAX;
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
  }
  static Clock::time_point TimeOf(int64_t microseconds) {
    return Clock::time_point(std::chrono::microseconds(microseconds));
  }
  // As the device counts them.
  int64_t DurationOf(size_t bytes) const {
    return static_cast<int64_t>(bytes) * 1000000 / bytesPerSecond_;
  }
  size_t BytesIn(int64_t microseconds) const {
    if (microseconds <= 0) return 0;
    if (microseconds >= INT64_MAX / bytesPerSecond_) return SIZE_MAX;
    return static_cast<size_t>(microseconds * bytesPerSecond_ / 1000000);
  }

  void Add(int64_t start, const uint8_t* data, size_t bytes) {
    given_ += bytes;
    if (!stretches_.empty()) {
      Stretch& last = stretches_.back();
      if (start <= last.start + DurationOf(last.samples.size())) {
        last.samples.insert(last.samples.end(), data, data + bytes);
        return;
      }
    }
    stretches_.push_back(Stretch{start, std::vector<uint8_t>(data, data + bytes)});
  }
  // Nothing queued is heard from the time on.
  void DropFrom(int64_t time) {
    while (!stretches_.empty() && stretches_.back().start >= time) stretches_.pop_back();
    if (stretches_.empty()) return;
    Stretch& last = stretches_.back();
    last.samples.resize(std::min(last.samples.size(), BytesIn(time - last.start)));
  }

  uint32_t bytesPerSecond_ = 1;
  uint64_t given_ = 0;
  std::vector<Stretch> stretches_;
};

// While it lives, the device is the virtual one with a queue of the given milliseconds, and it
// records what it plays in a file of its own folder. Make it before any thread that opens a
// device starts.
class VirtualSoundRecord {
 public:
  explicit VirtualSoundRecord(int queueMilliseconds)
      : path_(folder_.File("played.rec")),
        queue_("BRASSEL_AUDIO_QUEUE", std::to_string(queueMilliseconds)),
        record_("BRASSEL_AUDIO_RECORD", path_) {}

  // The streams played so far, in the order they were opened.
  std::vector<PlayedSound> Streams() const { return PlayedSound::Read(path_); }
  size_t Count() const { return Streams().size(); }
  // The first stream from the `first` opened on that was given samples: a run's (a device
  // opened only for a volume call is given none); an empty one while there is none.
  PlayedSound Played(size_t first = 0) const {
    const std::vector<PlayedSound> streams = Streams();
    for (size_t i = first; i < streams.size(); ++i)
      if (streams[i].Given() != 0) return streams[i];
    return PlayedSound{};
  }

 private:
  class Variable {
   public:
    Variable(const char* name, const std::string& value) : name_(name) {
      if (const char* was = std::getenv(name)) {
        previous_ = was;
        hadPrevious_ = true;
      }
      setenv(name, value.c_str(), 1);
    }
    ~Variable() {
      if (hadPrevious_)
        setenv(name_, previous_.c_str(), 1);
      else
        unsetenv(name_);
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

   private:
    const char* name_;
    std::string previous_;
    bool hadPrevious_ = false;
  };

  TempFolder folder_;
  std::string path_;
  SoundDeviceChoice device_{"virtual"};
  Variable queue_;
  Variable record_;
};
