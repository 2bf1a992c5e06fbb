// What the bytes between two frames of a stream cost. Tags there (files joined end to end carry
// them) cost nothing. In a constant bit-rate stream the frames lost are the places of the
// stream's frame grid that the rest of the gap covers: bytes written over frames leave the frame
// behind them on the grid and cost those frames, bytes inserted between two frames leave it off
// the grid and cost nothing. In a variable bit-rate stream the mean frame length estimates them,
// never more than the rest could hold at the stream's smallest frame.
#pragma once

#include <cstdint>

#include "engine/modules/mpeg/StreamInput.h"

namespace mpeg {

// The lengths of a constant bit-rate stream's frames.
struct FrameGrid {
  int64_t Unpadded = 0;  // a frame without padding, header included
  int64_t Slot = 1;      // what padding adds: 4 bytes in Layer I, 1 otherwise
  double Mean = 0.0;     // the mean length over the padding pattern of the rate
};

class FrameGap {
 public:
  // Bytes of the tags that stand one behind the other from `from` on, without passing `to`: an
  // ID3v2 tag by its own size, ID3v1, APE and Lyrics3 tags. The input is left anywhere.
  // Raises nothing: a read that fails ends the walk there.
  static int64_t TagBytes(StreamInput& input, int64_t from, int64_t to);

  // Frames lost in `bytes` that hold no tag, in front of a frame of a constant bit-rate stream.
  static int32_t LostOnGrid(int64_t bytes, const FrameGrid& grid);
  // The same in a variable bit-rate stream.
  static int32_t LostAtMeanLength(int64_t bytes, double meanLength, int64_t smallestFrame);
  // The most frames that `bytes` could hold at frames of `smallestFrame` bytes.
  static int32_t MostFrames(int64_t bytes, int64_t smallestFrame);

 private:
  static int64_t TagAt(StreamInput& input, int64_t at, int64_t to);
  static int64_t Lyrics3TagAt(StreamInput& input, int64_t at, int64_t to);
  static int64_t HeaderlessApeTagAt(StreamInput& input, int64_t at, int64_t to);
};

}  // namespace mpeg
