#include "engine/modules/mpeg/FrameIndex.h"

#include <algorithm>

#include "engine/modules/mpeg/FrameTables.h"

namespace mpeg {

namespace {

// Sync, version, layer and sampling-rate bits: what every frame of a stream shares with its
// first frame.
constexpr uint32_t StreamMask = 0xFFFE0C00u;

struct WordFields {
  int32_t Layer;
  int32_t Lsf;
  int32_t Rate;
  int32_t BitRate;
  int32_t Padding;
};

WordFields FieldsOf(uint32_t word) {
  const bool mpeg25 = (word & (1u << 20)) == 0;
  const int32_t lsf = mpeg25 || (word & (1u << 19)) == 0 ? 1 : 0;
  const int32_t layer = 4 - static_cast<int32_t>((word >> 17) & 3u);
  const auto rateBits = static_cast<int32_t>((word >> 10) & 3u);
  return {layer, lsf, SampleRates[rateBits + (mpeg25 ? 6 : 3 * lsf)],
          BitRates[lsf][layer - 1][(word >> 12) & 15u], static_cast<int32_t>((word >> 9) & 1u)};
}

// A header of the stream whose first header is `first`, with a frame length of its own.
bool HeaderOfStream(uint32_t word, uint32_t first) {
  return (word & StreamMask) == (first & StreamMask) && (word & 0xFFE00000u) == 0xFFE00000u &&
         ((word >> 17) & 3u) != 0 && ((word >> 12) & 15u) != 15 && ((word >> 12) & 15u) != 0 &&
         ((word >> 10) & 3u) != 3;
}

}  // namespace

namespace frameword {

int32_t FrameBytes(uint32_t word) {
  const WordFields f = FieldsOf(word);
  switch (f.Layer) {
    case 1: return (f.BitRate * 12000 / f.Rate + f.Padding) * 4;
    case 2: return f.BitRate * 144000 / f.Rate + f.Padding;
    default: return f.BitRate * 144000 / (f.Rate << f.Lsf) + f.Padding;
  }
}

int32_t MainDataBytes(uint32_t word) {
  const WordFields f = FieldsOf(word);
  const bool mono = ((word >> 6) & 3u) == 3;
  const int32_t side =
      (f.Lsf ? (mono ? 9 : 17) : (mono ? 17 : 32)) + ((word & (1u << 16)) == 0 ? 2 : 0);
  return std::max(0, FrameBytes(word) - 4 - side);
}

}  // namespace frameword

void FrameIndex::Clear() {
  marks_.clear();
  marks_.shrink_to_fit();
  furthest_ = {};
  stride_ = 1;
  ended_ = false;
}

void FrameIndex::Add(const IndexedFrame& frame) {
  if (!marks_.empty() && (frame.Number <= furthest_.Number || frame.Start <= furthest_.Start))
    return;
  furthest_ = frame;
  if (marks_.empty() || frame.Number - marks_.back().Number >= stride_) {
    if (marks_.size() == MaxMarks) Thin();
    marks_.push_back(frame);
  }
}

void FrameIndex::Thin() {
  size_t kept = 0;
  for (size_t i = 0; i < marks_.size(); i += 2) marks_[kept++] = marks_[i];
  marks_.resize(kept);
  stride_ *= 2;
}

const IndexedFrame& FrameIndex::MarkAtOrBefore(uint32_t n) const {
  const auto after = std::upper_bound(
      marks_.begin(), marks_.end(), n,
      [](uint32_t number, const IndexedFrame& mark) { return number < mark.Number; });
  return after == marks_.begin() ? marks_.front() : *(after - 1);
}

FrameIndex::Step FrameIndex::NextInPlace(StreamInput& input, const IndexedFrame& frame,
                                         uint32_t firstWord, int64_t soundEnd, int32_t maxBody,
                                         IndexedFrame& next) {
  const int64_t at = frame.Start + frameword::FrameBytes(frame.Word);
  if (at + 4 > soundEnd) return Step::End;
  uint8_t bytes[4];
  int32_t got = 0;
  if (!input.Seek(at, 0) || !input.Read(bytes, 4, &got)) return Step::Failed;
  if (got < 4) return Step::End;
  const uint32_t word = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                        (uint32_t{bytes[2]} << 8) | bytes[3];
  if (!HeaderOfStream(word, firstWord)) return Step::Break;
  const int32_t body = frameword::FrameBytes(word) - 4;
  if (body <= 0 || body > maxBody) return Step::Break;
  next = {frame.Number + 1, word, at};
  return Step::Next;
}

}  // namespace mpeg
