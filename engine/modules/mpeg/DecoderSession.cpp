#include "engine/modules/mpeg/DecoderSession.h"

#include "engine/modules/common/ModuleFailure.h"

namespace mpeg {

FrameStatus DecoderSession::Open(const InputSource& source, const DecoderSettings& settings,
                                 PcmBlockSink sink, void* context) {
  QVByteBool canSetPosition = 1;
  OpenInput(source, &canSetPosition);
  return Start([&](const FrameHeader&) { return settings; }, sink, context);
}

void DecoderSession::OpenInput(const InputSource& source, QVByteBool* canSetPosition) {
  stream_.Open(source, canSetPosition);
}

FrameStatus DecoderSession::Start(const SettingsForStream& settingsFor, PcmBlockSink sink,
                                  void* context) {
  FrameStatus status;
  try {
    status = stream_.ReadFrame();
    if (status == FrameRead) stream_.SurveyFrames();
  } catch (...) {
    Rewind();
    throw;
  }
  // The run starts with this first frame.
  if (!Rewind() && status == FrameRead) RaiseModuleFailure(qvInputFailure);
  if (status != FrameRead) return status;
  stream_.SetFrameCounter(0);
  decoder_.DecoderSetup(settingsFor(stream_.Header()), pcm_);
  pcm_.SetSink(sink, context);
  return status;
}

DecodeEnd DecoderSession::DecodeToEnd(FrameRange range, const BetweenSteps& between) {
  DecodeEnd end;
  for (;;) {
    end.Last = Step(range);
    if (end.Last.Outcome == StepOutcome::EndOfInput || end.Last.Outcome == StepOutcome::PastEnd)
      return end;
    if (between && !between(end.Last, range)) {
      end.Stopped = true;
      return end;
    }
  }
}

bool DecoderSession::Rewind() {
  if (!stream_.Rewind()) return false;
  decoder_.ForgetReservoir();
  return true;
}

bool DecoderSession::CanSeekTo(uint32_t n) {
  SeekPlan plan;
  return stream_.PlanSeek(n, plan);
}

bool DecoderSession::SeekToFrame(uint32_t n) {
  SeekPlan plan;
  if (!stream_.PlanSeek(n, plan)) return false;
  if (!stream_.StartAt(plan.From, plan.FromStart)) return false;
  const uint32_t from = plan.FromStart ? 0 : plan.From.Number;
  // A seek to the stream's first frame returns to the start, damaged frames in front of it
  // included.
  const uint32_t landing =
      plan.FromStart && plan.Landing.Start == plan.From.Start ? 0 : plan.Landing.Number;
  stream_.SetFrameCounter(from);
  decoder_.Restart();
  // The frames before the landing one are decoded for the state they leave; their samples go
  // nowhere, nor do those the block held from before the seek.
  const PcmBlockSink sink = pcm_.Sink();
  void* const context = pcm_.SinkContext();
  pcm_.SetSink(nullptr, nullptr);
  bool landed = false;
  try {
    const FrameRange before{0, landing - 1};
    while (stream_.FrameCounter() < landing) {
      const StepOutcome outcome = FrameStepWithLockHeld(stream_, decoder_, pcm_, before).Outcome;
      if (outcome == StepOutcome::EndOfInput || outcome == StepOutcome::PastEnd) break;
    }
    landed = stream_.FrameCounter() == landing && stream_.Input().Position() == plan.Landing.Start;
  } catch (const ModuleFailure&) {
  }
  pcm_.Discard();
  pcm_.SetSink(sink, context);
  // Frames lost in front of the landing one (or a count that reading did not meet): it comes
  // next all the same, on a decoder started afresh, as a run leaves it behind lost frames.
  if (!landed && stream_.StartAt(plan.Landing, false)) {
    stream_.SetFrameCounter(plan.Landing.Number);
    decoder_.Restart();
  }
  return true;
}

}  // namespace mpeg
