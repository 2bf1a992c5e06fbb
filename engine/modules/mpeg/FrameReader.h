// Finds, checks and reads one MPEG audio frame after another into the frame buffer, and keeps
// the header of the frame read last.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/modules/mpeg/BitCursor.h"
#include "engine/modules/mpeg/EncoderHeaderFrame.h"
#include "engine/modules/mpeg/FrameHeader.h"
#include "engine/modules/mpeg/FrameIndex.h"
#include "engine/modules/mpeg/StreamInput.h"

namespace mpeg {

// Results of FrameReader::ReadFrame.
enum FrameStatus : int32_t {
  FrameRead = 1,
  NoFrame = 0,        // no header found (within the search limit before the first frame)
  FrameRefused = -1,  // no frame: a forbidden header field or an oversized body (code 5)
  EndOfInput = -2,
};

// Where a seek lands: the frame reached (the first one numbered as sought or later: frames
// lost in damage are not there to land on), and the frame to start reading at so that the
// decoder holds the stream's own state when it reaches it: the frames before it whose
// synthesis history, overlap and bit reservoir the landing frame uses.
struct SeekPlan {
  IndexedFrame Landing;
  IndexedFrame From;
  bool FromStart = false;  // From is the stream's first frame: reading starts as a rewind
};

class FrameReader {
 public:
  static constexpr int32_t MaxBodyLength = 1792;
  static constexpr int32_t SearchLimit = 0x20000;  // bytes searched for the first header

  explicit FrameReader(StreamInput& input) : input_(input) {}

  // Forgets the headers of the previous input; called when an input is opened.
  void Reset();

  // Reads the next frame and points `cursor` at its body. Raises ModuleFailure{5} when the
  // input fails to deliver a header or holds less than one before any frame, when a read
  // fails, when the input ends changed (a file deleted, shortened or written since it was
  // opened), and where a second stream begins.
  // The first header is one whose frame is followed by another frame start that agrees with
  // it in version, layer and sampling rate, or by the end of the sound (a single frame);
  // when the search finds none, the input is refused (FrameRefused, code 5) if it saw any
  // header on its way, and holds no frame otherwise. A word that fails the validity test
  // (bit-rate index 15, sampling-rate bits 3) is never a header; a later free-format header is
  // refused (FrameRefused, code 5). A lost sync is found again at a header that agrees with
  // the first one in the same way and whose frame is followed as the first one's was. A valid
  // header of another version, layer or sampling rate that starts a run of four frames of its
  // own kind begins a second stream, which cannot join the first: the sound ends there.
  // A search that meets the stop request being watched gives up (NoFrame).
  FrameStatus ReadFrame(BitCursor& cursor);

  // The stop request that a long search looks at; null none.
  void WatchStopRequest(const std::atomic<uint8_t>* stop) { stopRequest_ = stop; }

  // Reads on, without decoding, through up to `bytes` of the input behind the frame read
  // last, so that the frame limit of a variable bit-rate stream stands on the mean length of
  // those frames; the header of the frame read last stays. The caller rewinds afterwards.
  void SurveyFrames(int64_t bytes);
  static constexpr int64_t SurveyBytes = 1 << 20;

  // How many frames of the stream were lost in front of the frame read last (a damaged header,
  // damaged bytes): what the bytes between where it should have begun and where it was found
  // cost (FrameGap); tags there cost nothing.
  int32_t LostFrames() const { return lostFrames_; }

  // Back to the first frame (past any ID3v2 tag), or to the start before one was found.
  bool Rewind();
  // Where a seek to frame n lands and where reading starts for it, found by counting frames:
  // the index, then a scan of the frame headers ahead (the reader itself reads past what the
  // scan cannot: damage, tags). False when the sound ends before frame n or the input fails;
  // the input stays where it was either way.
  bool PlanSeek(uint32_t n, SeekPlan& plan);
  // Reading goes on from the frame given, under its number: the next frame read is that one.
  // False when positioning failed.
  bool StartAt(const IndexedFrame& frame, bool fromStart);

  const FrameHeader& Header() const { return header_; }
  FrameHeader& Header() { return header_; }
  // The number of frames in the input. A constant bit rate: the sound's size over one more
  // than the length of the frame read last without padding. A variable one: the frame count
  // of the encoder's header frame ("Xing", "Info" or "VBRI") where the sound could hold it,
  // else the sound's size over the mean length of the frames read so far. Never fewer than the
  // frames read.
  uint32_t FrameLimit() const { return frameLimit_; }
  int64_t FirstFrameOffset() const { return firstFrameOffset_; }
  // Bytes of sound: from the first frame (or the damaged frames in front of it) to the last
  // frame's end as far as known: junk and an ID3v2 tag in front, what lies between frames and
  // costs nothing (tags of files joined end to end, bytes inserted), the APE, Lyrics3 and ID3v1
  // tags at the end and a second stream are left out.
  int64_t SoundSize() const;

  // The body of the frame read last, Header().BodyLength bytes.
  const uint8_t* Body() const { return body_; }

 private:
  FrameStatus ReadNextFrame(BitCursor& cursor);
  bool ShiftInByte(uint32_t& word, FrameStatus& status);
  bool OtherStreamBegins(uint32_t word);
  void ComputeFrameLimit();
  bool SkipId3v2Tag();
  FrameStatus ParseHeader(uint32_t word);
  FrameStatus FindFirstHeader(uint32_t& word);
  FrameStatus FindLostSync(uint32_t& word);
  bool FollowedByFrameStart(uint32_t word);
  int64_t SoundEnd() const;
  int32_t LostInGap(int64_t from, int64_t to);
  int64_t SmallestFrameOfRate() const;
  void CountFrame(int64_t start);
  double MeanFrameLength() const;
  bool WalkTo(uint32_t n, SeekPlan& plan);
  FrameIndex::Step ReadPast(std::optional<FrameReader>& scanner, const IndexedFrame& frame,
                            IndexedFrame& next);
  void ReadOnFrom(const IndexedFrame& frame);

  StreamInput& input_;
  FrameHeader header_;
  uint32_t previousWord_ = 0;
  uint32_t firstWord_ = 0;
  bool previousValid_ = false;  // the previous word's parse gave a usable body length
  int64_t firstFrameOffset_ = 0;
  int64_t soundStart_ = 0;           // after an ID3v2 tag
  int64_t soundBegin_ = 0;           // the first frame, or the damaged frames in front of it
  int64_t otherStreamAt_ = -1;       // where a second stream begins; -1 none found
  int64_t searchUntil_ = INT64_MAX;  // a search gives up here
  const std::atomic<uint8_t>* stopRequest_ = nullptr;
  int64_t expectedStart_ = -1;  // where the next frame should begin; -1 unknown
  int32_t leadingLost_ = 0;     // damaged frames in front of the first frame
  int32_t pendingLost_ = 0;     // reported with the next frame read
  int32_t lostFrames_ = 0;
  uint32_t frameLimit_ = 0;
  int64_t smallestFrame_ = 0;  // of the frames read; 0 none yet
  // Bytes met between frames that cost nothing (tags, bytes inserted), each gap counted once.
  int64_t bytesBetweenFrames_ = 0;
  int64_t gapsCountedEnd_ = -1;  // where the last gap counted began
  // The frames read so far, each once (those behind the furthest one counted): their number,
  // their bytes, the first one's bit-rate index and whether another one has come since.
  int64_t countedEnd_ = -1;
  int64_t framesCounted_ = 0;
  int64_t bytesCounted_ = 0;
  int32_t countedBitRate_ = 0;
  bool variableRate_ = false;
  uint32_t encoderFrames_ = 0;  // of the encoder's header frame, itself included; 0 none
  EncoderHeaderFrame encoderHeader_;
  int64_t frameStart_ = 0;  // of the frame read last
  // The frames counted so far, shared with the copy of the reader that a seek's scan reads
  // through damage with; the number of the next frame read.
  std::shared_ptr<FrameIndex> index_ = std::make_shared<FrameIndex>();
  uint32_t nextNumber_ = 0;
  alignas(16) uint8_t body_[MaxBodyLength] = {};
};

}  // namespace mpeg
