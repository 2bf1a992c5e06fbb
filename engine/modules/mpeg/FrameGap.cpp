#include "engine/modules/mpeg/FrameGap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace mpeg {

namespace {

// A walk through a gap stops after this many tags: a gap made of tags holds a few.
constexpr int MostTags = 64;
// How far ahead a tag that declares its size only at its end (a Lyrics3 tag, an APE tag without
// a header) is looked for.
constexpr int64_t Lyrics3Reach = 11 + 999999 + 6 + 9;
constexpr int64_t ApeReach = int64_t{4} << 20;

int32_t ReadAt(StreamInput& input, int64_t at, void* bytes, int32_t count) {
  int32_t got = 0;
  if (!input.Seek(at, 0) || !input.Read(bytes, count, &got)) return 0;
  return got;
}

uint32_t Little32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

int32_t ClampFrames(double frames) {
  if (!(frames > 0.0)) return 0;
  return frames >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(frames);
}

}  // namespace

int64_t FrameGap::TagBytes(StreamInput& input, int64_t from, int64_t to) {
  int64_t at = from;
  for (int tags = 0; tags < MostTags && at < to; ++tags) {
    const int64_t length = TagAt(input, at, to);
    if (length <= 0) break;
    at += length;
  }
  return at - from;
}

// The length of the tag that begins at `at` and ends by `to`; 0 when none does.
int64_t FrameGap::TagAt(StreamInput& input, int64_t at, int64_t to) {
  uint8_t head[32] = {};
  const int64_t room = to - at;
  const int32_t got = ReadAt(input, at, head, static_cast<int32_t>(std::min<int64_t>(room, 32)));
  int64_t length = 0;
  if (got >= 10 && std::memcmp(head, "ID3", 3) == 0 && head[3] != 0xFF && head[4] != 0xFF &&
      (head[6] | head[7] | head[8] | head[9]) < 0x80) {
    const int64_t size =
        int64_t{head[6]} << 21 | int64_t{head[7]} << 14 | int64_t{head[8]} << 7 | head[9];
    // A footer of ten bytes follows where the flags say so.
    length = 10 + size + ((head[5] & 0x10) != 0 ? 10 : 0);
  } else if (got >= 3 && std::memcmp(head, "TAG", 3) == 0) {
    length = StreamInput::TagSize;
  } else if (got == 32 && std::memcmp(head, "APETAGEX", 8) == 0 &&
             (Little32(head + 20) & (1u << 29)) != 0) {
    // An APE tag's header: the size counts the items and the footer.
    length = int64_t{Little32(head + 12)} + 32;
    if (length < 64) length = 0;
  } else if (got >= 11 && std::memcmp(head, "LYRICSBEGIN", 11) == 0) {
    length = Lyrics3TagAt(input, at, to);
  } else {
    length = HeaderlessApeTagAt(input, at, to);
  }
  return length > 0 && length <= room ? length : 0;
}

// A Lyrics3 tag ends in "LYRICSEND" (version 1, at most 5100 bytes between its marks) or in six
// digits that count its bytes up to them and "LYRICS200".
int64_t FrameGap::Lyrics3TagAt(StreamInput& input, int64_t at, int64_t to) {
  std::string text(static_cast<size_t>(std::min(to - at, Lyrics3Reach)), '\0');
  text.resize(
      static_cast<size_t>(ReadAt(input, at, text.data(), static_cast<int32_t>(text.size()))));
  const size_t end1 = text.find("LYRICSEND");
  if (end1 != std::string::npos && end1 <= 11 + 5100) return static_cast<int64_t>(end1) + 9;
  for (size_t mark = text.find("LYRICS200"); mark != std::string::npos;
       mark = text.find("LYRICS200", mark + 1)) {
    if (mark < 6 + 11) continue;
    int64_t size = 0;
    bool digits = true;
    for (size_t i = mark - 6; i < mark && digits; ++i) {
      digits = text[i] >= '0' && text[i] <= '9';
      size = size * 10 + (text[i] - '0');
    }
    if (digits && size == static_cast<int64_t>(mark) - 6) return static_cast<int64_t>(mark) + 9;
  }
  return 0;
}

// An APE tag without a header is known by its footer, whose size reaches back to `at`.
int64_t FrameGap::HeaderlessApeTagAt(StreamInput& input, int64_t at, int64_t to) {
  constexpr int32_t Piece = 1 << 16;
  constexpr int32_t Footer = 32;
  const int64_t until = std::min(to, at + ApeReach);
  std::vector<uint8_t> piece(Piece + Footer);
  for (int64_t from = at; from + Footer <= until; from += Piece) {
    const auto want = static_cast<int32_t>(std::min<int64_t>(Piece + Footer, until - from));
    const int32_t got = ReadAt(input, from, piece.data(), want);
    for (int32_t i = 0; i + Footer <= got; ++i) {
      if (piece[i] != 'A' || std::memcmp(&piece[i], "APETAGEX", 8) != 0) continue;
      const uint32_t size = Little32(&piece[i + 12]);
      const bool footer = (Little32(&piece[i + 20]) & (1u << 29)) == 0;
      if (footer && from + i + Footer - int64_t{size} == at) return size;
    }
    if (got < want) break;
  }
  return 0;
}

int32_t FrameGap::LostOnGrid(int64_t bytes, const FrameGrid& grid) {
  if (bytes <= 0 || grid.Unpadded <= 0 || !(grid.Mean > 0.0)) return 0;
  // An encoder that never pads, or always does.
  if (bytes % grid.Unpadded == 0) return ClampFrames(static_cast<double>(bytes / grid.Unpadded));
  const int64_t padded = grid.Unpadded + grid.Slot;
  if (bytes % padded == 0) return ClampFrames(static_cast<double>(bytes / padded));
  // Padding as the rate asks keeps any run of frames within a slot of its mean length.
  const double frames = std::floor(static_cast<double>(bytes) / grid.Mean + 0.5);
  if (frames >= 1.0 &&
      std::fabs(static_cast<double>(bytes) - frames * grid.Mean) <= static_cast<double>(grid.Slot))
    return ClampFrames(frames);
  return 0;
}

int32_t FrameGap::LostAtMeanLength(int64_t bytes, double meanLength, int64_t smallestFrame) {
  if (bytes <= 0) return 0;
  const int32_t most = MostFrames(bytes, smallestFrame);
  if (!(meanLength > 0.0)) return most;
  return std::min(most, ClampFrames(std::floor(static_cast<double>(bytes) / meanLength + 0.5)));
}

int32_t FrameGap::MostFrames(int64_t bytes, int64_t smallestFrame) {
  if (bytes <= 0 || smallestFrame <= 0) return 0;
  return ClampFrames(static_cast<double>(bytes / smallestFrame));
}

}  // namespace mpeg
