// Where the frames of a stream begin, by number (lost frames counted, the input's first frame
// being frame 0), as far as the stream has been read or scanned from its first frame on: every
// frame up to the furthest one known has been counted, so a seek counts its way to a frame
// instead of guessing where it lies. Frames are added as the stream is read, and a scan of the
// frame headers ahead adds the rest.
//
// The index keeps the furthest frame and marks at least `stride` frames apart: at most
// MaxMarks of them, 16 bytes each, whatever the input. When they are full every other one goes
// and the stride doubles, so a walk from a mark to any frame known passes about a stride of
// frames (a three-hour stream at 44.1 kHz: 16).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/modules/mpeg/StreamInput.h"

namespace mpeg {

// A frame of the stream: its number, where it begins and its header word.
struct IndexedFrame {
  uint32_t Number = 0;
  uint32_t Word = 0;
  int64_t Start = 0;
};

// Frame lengths from a header word alone (a valid word of a frame that is not free format).
namespace frameword {
// Bytes of the frame, header included.
int32_t FrameBytes(uint32_t word);
// Bytes of Layer III main data the frame carries: its length less the header and the side
// information.
int32_t MainDataBytes(uint32_t word);
}  // namespace frameword

class FrameIndex {
 public:
  static constexpr size_t MaxMarks = size_t{1} << 15;

  void Clear();
  bool Empty() const { return marks_.empty(); }

  // A frame read or scanned in order: taken when it lies behind the furthest frame known,
  // under a higher number; the frames between the two numbers were lost.
  void Add(const IndexedFrame& frame);
  const IndexedFrame& First() const { return marks_.front(); }
  const IndexedFrame& Furthest() const { return furthest_; }
  // The last mark at or before frame n; the first frame when n lies before it.
  const IndexedFrame& MarkAtOrBefore(uint32_t n) const;
  // The sound ends behind the furthest frame: there are no more frames to find.
  void SetEnded() { ended_ = true; }
  bool Ended() const { return ended_; }
  size_t Marks() const { return marks_.size(); }
  uint32_t Stride() const { return stride_; }

  // One step of the scan ahead: the header that follows `frame` in place (where its length
  // says the next frame begins), read from `input` without its body. Next when it is a header
  // of the stream (it agrees with `firstWord` in version, layer and sampling rate, is valid,
  // not free format, and its body fits the frame buffer of `maxBody` bytes); End when the
  // sound (`soundEnd` bytes) ends there; Break when anything else stands there (damage, a
  // tag, a second stream), which only the frame reader can pass; Failed when the input fails.
  // The input is left anywhere.
  enum class Step { Next, End, Break, Failed };
  static Step NextInPlace(StreamInput& input, const IndexedFrame& frame, uint32_t firstWord,
                          int64_t soundEnd, int32_t maxBody, IndexedFrame& next);

 private:
  void Thin();

  std::vector<IndexedFrame> marks_;
  IndexedFrame furthest_;
  uint32_t stride_ = 1;
  bool ended_ = false;
};

}  // namespace mpeg
