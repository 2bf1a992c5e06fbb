#include "engine/modules/mpeg/FrameReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/modules/common/ModuleFailure.h"
#include "engine/modules/mpeg/FrameGap.h"
#include "engine/modules/mpeg/FrameTables.h"
#include "engine/modules/mpeg/Layer2Tables.h"

namespace mpeg {

namespace {

constexpr uint32_t SyncMask = 0xFFE00000u;
// Sync, version, layer and sampling-rate bits: what every frame of a stream shares with its
// first frame (the bit rate may change from frame to frame, and so may the protection bit).
constexpr uint32_t StreamMask = 0xFFFE0C00u;

bool PassesValidity(uint32_t word) {
  return (word & SyncMask) == SyncMask && ((word >> 17) & 3u) != 0 && ((word >> 12) & 15u) != 15 &&
         ((word >> 10) & 3u) != 3;
}

bool Agrees(uint32_t word, uint32_t reference) {
  return (word & StreamMask) == (reference & StreamMask);
}

uint32_t BitRateIndexOf(uint32_t word) { return (word >> 12) & 15u; }

// A header of this stream that gives a frame length: valid, not free format.
bool UsableHeader(uint32_t word, uint32_t first) {
  return Agrees(word, first) && PassesValidity(word) && BitRateIndexOf(word) != 0;
}

uint32_t BigEndian32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         bytes[3];
}

// Frame length in bytes (header included) from a valid header word alone, or its mean without
// padding when `mean` is set.
double FrameBytes(uint32_t word, bool mean = false) {
  const int32_t mpeg25 = (word & (1u << 20)) == 0 ? 1 : 0;
  const int32_t lsf = mpeg25 ? 1 : (word & (1u << 19)) == 0 ? 1 : 0;
  const int32_t layer = 4 - static_cast<int32_t>((word >> 17) & 3u);
  const int32_t rate = SampleRates[((word >> 10) & 3u) + (mpeg25 ? 6 : 3 * lsf)];
  const int32_t bitRate = BitRates[lsf][layer - 1][BitRateIndexOf(word)];
  const int32_t padding = static_cast<int32_t>((word >> 9) & 1u);
  if (mean) {
    if (layer == 1) return 4.0 * bitRate * 12000.0 / rate;
    return bitRate * 144000.0 / (layer == 3 ? rate << lsf : rate);
  }
  switch (layer) {
    case 1: return (bitRate * 12000 / rate + padding) * 4;
    case 2: return bitRate * 144000 / rate + padding;
    default: return bitRate * 144000 / (rate << lsf) + padding;
  }
}

}  // namespace

void FrameReader::Reset() {
  header_ = FrameHeader{};
  previousWord_ = 0;
  firstWord_ = 0;
  previousValid_ = false;
  firstFrameOffset_ = 0;
  soundStart_ = 0;
  soundBegin_ = 0;
  otherStreamAt_ = -1;
  searchUntil_ = INT64_MAX;
  expectedStart_ = -1;
  leadingLost_ = 0;
  pendingLost_ = 0;
  lostFrames_ = 0;
  frameLimit_ = 0;
  smallestFrame_ = 0;
  bytesBetweenFrames_ = 0;
  gapsCountedEnd_ = -1;
  countedEnd_ = -1;
  framesCounted_ = 0;
  bytesCounted_ = 0;
  countedBitRate_ = 0;
  variableRate_ = false;
  encoderFrames_ = 0;
  encoderHeader_.Clear();
  frameStart_ = 0;
  index_->Clear();
  nextNumber_ = 0;
}

bool FrameReader::ShiftInByte(uint32_t& word, FrameStatus& status) {
  uint8_t byte = 0;
  int32_t got = 0;
  if (!input_.Read(&byte, 1, &got)) RaiseModuleFailure(qvInputFailure);
  if (got == 0) {
    status = EndOfInput;
    return false;
  }
  word = (word << 8) | byte;
  return true;
}

bool FrameReader::SkipId3v2Tag() {
  uint8_t rest[6];
  int32_t got = 0;
  if (!input_.Read(rest, 6, &got) || got < 6) return false;
  int64_t size = (int64_t{rest[2] & 0x7Fu} << 21) | ((rest[3] & 0x7Fu) << 14) |
                 ((rest[4] & 0x7Fu) << 7) | (rest[5] & 0x7Fu);
  int64_t remembered = input_.Position();
  if (!input_.Seek(size, 1)) {
    input_.Seek(remembered, 0);
    return false;
  }
  return true;
}

// Whether the word's frame is followed by the start of another frame of its stream, or ends
// the sound: nothing that could hold a header is left between it and the end of the input or
// the tags there. The input stands just after the word's four bytes, and does so again on
// return.
bool FrameReader::FollowedByFrameStart(uint32_t word) {
  const int64_t headerEnd = input_.Position();
  const int64_t frameEnd = headerEnd - 4 + static_cast<int64_t>(FrameBytes(word));
  bool followed = false;
  if (input_.Seek(frameEnd, 0)) {
    uint8_t next[4];
    int32_t got = 0;
    if (input_.Read(next, 4, &got) && got == 4) followed = UsableHeader(BigEndian32(next), word);
  }
  const int64_t soundEnd = SoundEnd();
  if (!followed) followed = frameEnd <= soundEnd && soundEnd - frameEnd < 4;
  if (!input_.Seek(headerEnd, 0)) RaiseModuleFailure(qvInputFailure);
  return followed;
}

FrameStatus FrameReader::FindFirstHeader(uint32_t& word) {
  int64_t searchStart = input_.Position() - 4;
  if ((word >> 8) == 0x494433u) {
    if (!SkipId3v2Tag()) RaiseModuleFailure(qvInputFailure);
    soundStart_ = input_.Position();
    searchStart = soundStart_;
  }
  // A header is taken once its frame is followed by another frame start (or ends the sound).
  // Free format and oversized bodies are never taken: their frames cannot be followed.
  uint32_t startWord = 0;
  bool headerSeen = false;
  FrameStatus status = NoFrame;
  int32_t shifts = 0;
  for (;;) {
    if (input_.Position() - 4 == searchStart) startWord = word;
    if (PassesValidity(word)) {
      headerSeen = true;
      if (BitRateIndexOf(word) != 0 && FrameBytes(word) - 4 <= MaxBodyLength &&
          FollowedByFrameStart(word))
        break;
    }
    if (shifts == SearchLimit || !ShiftInByte(word, status)) {
      // Headers, but none of a stream: not a stream of this decoder.
      if (headerSeen) return FrameRefused;
      return shifts == SearchLimit ? NoFrame : status;
    }
    ++shifts;
  }
  firstFrameOffset_ = input_.Position() - 4;
  // A damaged header at the start of the sound: its frames are lost, not absent.
  leadingLost_ = 0;
  if (Agrees(startWord, word) && BitRateIndexOf(word) != 0 && firstFrameOffset_ > searchStart) {
    const auto length = static_cast<int64_t>(FrameBytes(word));
    leadingLost_ = static_cast<int32_t>((firstFrameOffset_ - searchStart + length / 2) / length);
  }
  soundBegin_ = leadingLost_ > 0 ? searchStart : firstFrameOffset_;
  pendingLost_ = leadingLost_;
  return FrameRead;
}

// Whether the word, read where a frame of the stream should begin or met by a search, is the
// first header of a second stream: a valid one of another version, layer or sampling rate
// whose frame starts a run of frames of its own kind, each followed by the next. Fewer, or
// ones cut off by the end of the input, are a false sync in damage, passed over like any other.
// The input stands just after the word, and does so again on return.
bool FrameReader::OtherStreamBegins(uint32_t word) {
  constexpr int32_t FramesInARow = 4;
  if (Agrees(word, firstWord_) || !PassesValidity(word) || BitRateIndexOf(word) == 0 ||
      FrameBytes(word) - 4 > MaxBodyLength)
    return false;
  const int64_t headerEnd = input_.Position();
  int64_t frameEnd = headerEnd - 4 + static_cast<int64_t>(FrameBytes(word));
  int32_t frames = 1;
  while (frames < FramesInARow && input_.Seek(frameEnd, 0)) {
    uint8_t next[4];
    int32_t got = 0;
    if (!input_.Read(next, 4, &got) || got != 4) break;
    const uint32_t nextWord = BigEndian32(next);
    if (!UsableHeader(nextWord, word) || FrameBytes(nextWord) - 4 > MaxBodyLength) break;
    frameEnd += static_cast<int64_t>(FrameBytes(nextWord));
    ++frames;
  }
  if (!input_.Seek(headerEnd, 0)) RaiseModuleFailure(qvInputFailure);
  return frames == FramesInARow;
}

FrameStatus FrameReader::FindLostSync(uint32_t& word) {
  // Where none of the word's last three bytes can begin a header, the search passes over the
  // input up to the next byte that can (0xFF) at once: megabytes without a sync take a few
  // reads, and the stop request is looked at between them.
  constexpr int64_t SkipPiece = 1 << 16;
  constexpr uint32_t StopLook = 0xFFF;
  FrameStatus status = NoFrame;
  for (uint32_t shifts = 1;; ++shifts) {
    if (PassesValidity(word)) {
      if (Agrees(word, firstWord_) && BitRateIndexOf(word) != 0 &&
          FrameBytes(word) - 4 <= MaxBodyLength && FollowedByFrameStart(word))
        return FrameRead;
      if (OtherStreamBegins(word)) {
        // The first stream ends where its next frame should have begun.
        otherStreamAt_ = expectedStart_ >= 0 ? expectedStart_ : input_.Position() - 4;
        RaiseModuleFailure(qvInputFailure);
      }
    }
    if (input_.Position() >= searchUntil_) return NoFrame;
    if ((shifts & StopLook) == 0 && stopRequest_ != nullptr && stopRequest_->load() != 0)
      return NoFrame;
    if ((word & 0xFFu) != 0xFFu && (word & 0xFF00u) != 0xFF00u && (word & 0xFF0000u) != 0xFF0000u) {
      int64_t skipped = 0;
      if (!input_.SkipUntil(0xFF, std::min(SkipPiece, searchUntil_ - input_.Position()), &skipped))
        RaiseModuleFailure(qvInputFailure);
      if (skipped > 0) {
        word = 0;
        if (stopRequest_ != nullptr && stopRequest_->load() != 0) return NoFrame;
      }
    }
    if (!ShiftInByte(word, status)) return status;
  }
}

FrameStatus FrameReader::ParseHeader(uint32_t word) {
  FrameHeader& h = header_;
  if (firstWord_ == 0) firstWord_ = word;
  const uint32_t bitRateIndex = BitRateIndexOf(word);
  // Forbidden and free-format bit rates are refused before they count: the previous header and
  // its fields stay.
  if (bitRateIndex == 15 || bitRateIndex == 0) return FrameRefused;
  const int32_t mpeg25 = (word & (1u << 20)) == 0 ? 1 : 0;
  const int32_t lsf = mpeg25 ? 1 : (word & (1u << 19)) == 0 ? 1 : 0;
  if (previousWord_ == 0) {
    const uint32_t rateBits = (word >> 10) & 3u;
    h.Layer = 4 - static_cast<int32_t>((word >> 17) & 3u);
    h.RateIndex = static_cast<int32_t>(rateBits) + (mpeg25 ? 6 : 3 * lsf);
  }
  h.Mpeg25 = mpeg25;
  h.Lsf = lsf;
  // Each frame says for itself whether a check word follows its header.
  h.CrcPresent = (word & (1u << 16)) == 0 ? 1 : 0;
  h.Padding = static_cast<int32_t>((word >> 9) & 1u);
  h.Private = static_cast<int32_t>((word >> 8) & 1u);
  h.ChannelMode = static_cast<int32_t>((word >> 6) & 3u);
  h.ModeExtension = static_cast<int32_t>((word >> 4) & 3u);
  h.Copyright = static_cast<int32_t>((word >> 3) & 1u);
  h.Original = static_cast<int32_t>((word >> 2) & 1u);
  h.Emphasis = static_cast<int32_t>(word & 3u);
  h.BitRateIndex = static_cast<int32_t>(bitRateIndex);
  h.Channels = h.ChannelMode == 3 ? 1 : 2;
  previousWord_ = word;
  previousValid_ = false;

  const int32_t bitRate = BitRates[h.Lsf][h.Layer - 1][bitRateIndex];
  const int32_t rate = SampleRates[h.RateIndex];
  const bool joint = h.ChannelMode == 1;
  int32_t body = 0;
  switch (h.Layer) {
    case 1:
      h.StereoBound = joint ? 4 * h.ModeExtension + 4 : 32;
      body = (bitRate * 12000 / rate + h.Padding) * 4 - 4;
      break;
    case 2: {
      // A later frame's version bits may disagree with the first frame's rate; the table
      // choice then falls back on the rate's position within its group.
      h.AllocationTable =
          h.Lsf ? 4 : AllocationTableFor(h.RateIndex % 3, h.Channels, h.BitRateIndex);
      h.CodedSubbands = AllocationTableByNumber(h.AllocationTable).Subbands;
      h.StereoBound = joint ? 4 * h.ModeExtension + 4 : h.CodedSubbands;
      if (h.StereoBound > h.CodedSubbands) h.StereoBound = h.CodedSubbands;
      body = bitRate * 144000 / rate + h.Padding - 4;
      break;
    }
    default:
      h.SideInfoLength = (h.Lsf ? (h.Channels == 1 ? 9 : 17) : (h.Channels == 1 ? 17 : 32)) +
                         (h.CrcPresent ? 2 : 0);
      body = bitRate * 144000 / (rate << h.Lsf) + h.Padding - 4;
      break;
  }
  // A body the frame buffer cannot hold is a bad frame.
  if (body <= 0 || body > MaxBodyLength) return FrameRefused;
  h.BodyLength = body;
  previousValid_ = true;
  return FrameRead;
}

FrameStatus FrameReader::ReadFrame(BitCursor& cursor) {
  const FrameStatus status = ReadNextFrame(cursor);
  // A file that changed under the reader does not end where its stream ends.
  if (status == EndOfInput && !input_.Unchanged()) RaiseModuleFailure(qvInputFailure);
  return status;
}

FrameStatus FrameReader::ReadNextFrame(BitCursor& cursor) {
  lostFrames_ = 0;
  uint8_t bytes[4];
  int32_t got = 0;
  if (!input_.Read(bytes, 4, &got)) RaiseModuleFailure(qvInputFailure);
  // Nothing, or less than a header, after the last frame: the end of the input. An input
  // that holds less than a header before any frame is refused.
  if (got < 4) {
    if (firstWord_ == 0) RaiseModuleFailure(qvInputFailure);
    return EndOfInput;
  }
  uint32_t word = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                  (uint32_t{bytes[2]} << 8) | bytes[3];

  if (previousWord_ != 0 && word == previousWord_ && previousValid_ && expectedStart_ >= 0) {
    header_.HeaderChanged = false;
  } else {
    header_.HeaderChanged = true;
    FrameStatus status = FrameRead;
    if (firstWord_ == 0) {
      status = FindFirstHeader(word);
    } else if (PassesValidity(word) && BitRateIndexOf(word) == 0) {
      // A free-format header in place: refused (code 5); the search for the next frame starts
      // behind it.
      return FrameRefused;
    } else if (!UsableHeader(word, firstWord_) || expectedStart_ < 0) {
      // Not a header of the stream (a run of 0xFF bytes, zeros, text, a tag, damage, or a
      // second stream), or one where no frame is known to begin (after a seek, which lands
      // inside a frame as often as not): the search takes a followed one.
      status = FindLostSync(word);
    }
    if (status != FrameRead) return status;
    status = ParseHeader(word);
    if (status != FrameRead) return status;
  }

  const int32_t body = header_.BodyLength;
  const int64_t frameStart = input_.Position() - 4;
  frameStart_ = frameStart;
  if (smallestFrame_ == 0 || header_.FrameLength() < smallestFrame_)
    smallestFrame_ = header_.FrameLength();
  int32_t lost = 0;
  if (expectedStart_ >= 0 && frameStart > expectedStart_)
    lost = LostInGap(expectedStart_, frameStart);
  lostFrames_ = pendingLost_ + lost;
  pendingLost_ = 0;

  uint8_t* target = body_;
  int32_t delivered = 0;
  const bool ok = input_.Read(target, body, &delivered);
  if (ok && delivered == 0) return EndOfInput;
  if (!ok) delivered = 0;
  // A short or failed body read is completed with zeros and decoded.
  if (delivered < body) std::memset(target + delivered, 0, static_cast<size_t>(body - delivered));
  expectedStart_ = input_.Position();

  cursor.Start(target, body_ + MaxBodyLength);

  if (frameStart == firstFrameOffset_) {
    // A count that the sound could not hold even at the smallest frame of the rate is no count.
    const bool parsed = encoderHeader_.Parse(header_, body_);
    const int64_t most = FrameGap::MostFrames(SoundSize(), SmallestFrameOfRate());
    encoderFrames_ = parsed && encoderHeader_.Frames() < most ? encoderHeader_.Frames() + 1 : 0;
  }
  CountFrame(frameStart);
  const uint32_t number = nextNumber_ + static_cast<uint32_t>(lostFrames_);
  nextNumber_ = number + 1;
  index_->Add({number, previousWord_, frameStart});
  ComputeFrameLimit();
  return FrameRead;
}

// The frames lost between where a frame should have begun and where one was found. Tags there
// cost nothing; the rest costs the frames it covers. Bytes that cost nothing (tags, bytes
// inserted off the grid) are no part of the sound's size. The input stands just after the
// found frame's header, and does so again on return.
int32_t FrameReader::LostInGap(int64_t from, int64_t to) {
  const int64_t tags = FrameGap::TagBytes(input_, from, to);
  if (!input_.Seek(to + 4, 0)) RaiseModuleFailure(qvInputFailure);
  const int64_t rest = to - from - tags;
  const bool constantRate =
      !variableRate_ && static_cast<int32_t>(BitRateIndexOf(previousWord_)) == countedBitRate_;
  int32_t lost = 0;
  if (rest > 0 && !constantRate) {
    lost = FrameGap::LostAtMeanLength(rest, MeanFrameLength(), smallestFrame_);
  } else if (rest > 0) {
    FrameGrid grid;
    grid.Unpadded = static_cast<int64_t>(FrameBytes(previousWord_ & ~(1u << 9)));
    grid.Slot = header_.Layer == 1 ? 4 : 1;
    grid.Mean = FrameBytes(previousWord_, true);
    lost = FrameGap::LostOnGrid(rest, grid);
  }
  const int64_t noSound = tags + (constantRate && lost == 0 ? rest : 0);
  if (noSound > 0 && from > gapsCountedEnd_) {
    gapsCountedEnd_ = from;
    bytesBetweenFrames_ += noSound;
  }
  return lost;
}

// The shortest frame the stream's version, layer and sampling rate allow.
int64_t FrameReader::SmallestFrameOfRate() const {
  return static_cast<int64_t>(FrameBytes((firstWord_ & ~0xF200u) | (1u << 12)));
}

// From the frame read last; a stream holds at least the frame that was read.
void FrameReader::ComputeFrameLimit() {
  int64_t limit;
  if (!variableRate_)
    limit = SoundSize() / (header_.BodyLength - header_.Padding + 5);
  else if (encoderFrames_ != 0)
    limit = encoderFrames_;
  else
    limit = SoundSize() * framesCounted_ / bytesCounted_;
  // Never fewer than the frames read.
  if (limit < framesCounted_) limit = framesCounted_;
  if (limit < 1) limit = 1;
  frameLimit_ = limit > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(limit);
}

void FrameReader::CountFrame(int64_t start) {
  if (start <= countedEnd_) return;
  countedEnd_ = start;
  ++framesCounted_;
  bytesCounted_ += header_.FrameLength();
  if (framesCounted_ == 1)
    countedBitRate_ = header_.BitRateIndex;
  else if (header_.BitRateIndex != countedBitRate_)
    variableRate_ = true;
}

void FrameReader::SurveyFrames(int64_t bytes) {
  const FrameHeader header = header_;
  const uint32_t previousWord = previousWord_;
  const bool previousValid = previousValid_;
  const int64_t until = input_.Position() + bytes;
  BitCursor cursor;
  // A search stops where the survey does. A failure ends only the survey; the run meets it
  // again where it happened.
  searchUntil_ = until;
  try {
    while (input_.Position() < until && ReadFrame(cursor) != EndOfInput) {
    }
  } catch (const ModuleFailure&) {
  }
  searchUntil_ = INT64_MAX;
  header_ = header;
  previousWord_ = previousWord;
  previousValid_ = previousValid;
  lostFrames_ = 0;
  // A constant bit rate keeps the limit of the frame read last, over the sound as the survey
  // found it (a second stream behind a short first one).
  ComputeFrameLimit();
}

double FrameReader::MeanFrameLength() const {
  if (!variableRate_) return FrameBytes(previousWord_, true);
  if (encoderFrames_ != 0) return static_cast<double>(SoundSize()) / encoderFrames_;
  return static_cast<double>(bytesCounted_) / static_cast<double>(framesCounted_);
}

int64_t FrameReader::SoundEnd() const {
  const int64_t end =
      input_.Size() - (input_.HasTag() ? StreamInput::TagSize : 0) - input_.TrailingTagsSize();
  return otherStreamAt_ >= 0 && otherStreamAt_ < end ? otherStreamAt_ : end;
}

int64_t FrameReader::SoundSize() const {
  const int64_t size = SoundEnd() - soundBegin_ - bytesBetweenFrames_;
  return size > 0 ? size : 0;
}

bool FrameReader::Rewind() {
  if (!input_.Seek(firstFrameOffset_, 0)) return false;
  expectedStart_ = firstFrameOffset_;
  pendingLost_ = leadingLost_;
  nextNumber_ = 0;
  return true;
}

bool FrameReader::StartAt(const IndexedFrame& frame, bool fromStart) {
  if (fromStart) return Rewind();
  if (!input_.Seek(frame.Start, 0)) return false;
  // A frame begins here: it is read in order, with no frames lost in front of it.
  expectedStart_ = frame.Start;
  pendingLost_ = 0;
  nextNumber_ = frame.Number;
  return true;
}

void FrameReader::ReadOnFrom(const IndexedFrame& frame) {
  if (!StartAt(frame, false)) RaiseModuleFailure(qvInputFailure);
}

bool FrameReader::PlanSeek(uint32_t n, SeekPlan& plan) {
  if (firstWord_ == 0 || index_->Empty()) return false;
  const int64_t remembered = input_.Position();
  bool found = false;
  try {
    found = WalkTo(n, plan);
  } catch (const ModuleFailure&) {
    found = false;
  }
  return input_.Seek(remembered, 0) && found;
}

// Counts its way to frame n from the last mark well before it: in place from header to header
// where the stream is whole, through the reader where it is not, adding what lies beyond the
// furthest frame known to the index.
bool FrameReader::WalkTo(uint32_t n, SeekPlan& plan) {
  const IndexedFrame first = index_->First();
  if (n <= first.Number) {
    plan = {first, first, true};
    return true;
  }
  // The frames walked last, enough for the decoder's start before the landing frame: Layer
  // III main data reaches back up to 511 bytes, some 30 frames of the smallest ones.
  constexpr uint32_t Behind = 64;
  std::vector<IndexedFrame> walked;
  walked.reserve(2 * Behind + 1);
  IndexedFrame current = index_->MarkAtOrBefore(n > Behind ? n - Behind : 0);
  walked.push_back(current);
  std::optional<FrameReader> scanner;
  const int64_t soundEnd = SoundEnd();
  while (current.Number < n) {
    IndexedFrame next;
    FrameIndex::Step step = FrameIndex::Step::End;
    if (current.Number < index_->Furthest().Number || !index_->Ended())
      step = FrameIndex::NextInPlace(input_, current, firstWord_, soundEnd, MaxBodyLength, next);
    if (step == FrameIndex::Step::Break) step = ReadPast(scanner, current, next);
    if (step == FrameIndex::Step::End && current.Number >= index_->Furthest().Number)
      index_->SetEnded();
    if (step != FrameIndex::Step::Next) return false;
    index_->Add(next);
    if (walked.size() == 2 * Behind + 1) walked.erase(walked.begin(), walked.begin() + Behind);
    walked.push_back(next);
    current = next;
  }
  // Two frames before the landing one fill the synthesis history (Layer I frames are short)
  // and the Layer III overlap; in Layer III the frames before those bring the main data they
  // reach back to.
  size_t from = walked.size() - 1;
  from = from >= 2 ? from - 2 : 0;
  if (header_.Layer == 3) {
    const int32_t reach = header_.Lsf ? 255 : 511;
    int32_t bytes = 0;
    while (from > 0 && bytes < reach) bytes += frameword::MainDataBytes(walked[--from].Word);
  }
  plan.Landing = current;
  plan.From = walked[from];
  plan.FromStart = plan.From.Start == first.Start;
  return true;
}

// Where the next frame does not follow in place, a copy of this reader reads on from the frame
// as a run would, through whatever stands there, and numbers the frame it finds.
FrameIndex::Step FrameReader::ReadPast(std::optional<FrameReader>& scanner,
                                       const IndexedFrame& frame, IndexedFrame& next) {
  if (!scanner) scanner.emplace(*this);
  FrameReader& reader = *scanner;
  reader.ReadOnFrom(frame);
  BitCursor cursor;
  if (reader.ReadFrame(cursor) != FrameRead || reader.frameStart_ != frame.Start)
    return FrameIndex::Step::Failed;
  for (;;) {
    const FrameStatus status = reader.ReadFrame(cursor);
    if (status == FrameRefused) continue;
    if (status == EndOfInput) return FrameIndex::Step::End;
    if (status != FrameRead) return FrameIndex::Step::Failed;
    next = {reader.nextNumber_ - 1, reader.previousWord_, reader.frameStart_};
    return FrameIndex::Step::Next;
  }
}

}  // namespace mpeg
