#include "engine/modules/mpeg/FrameStep.h"

namespace mpeg {

StepResult FrameStep(MpegStream& stream, MpegDecoder& decoder, PcmBlock& pcm,
                     const FrameRange& range) {
  auto lock = stream.Lock();
  return FrameStepWithLockHeld(stream, decoder, pcm, range);
}

StepResult FrameStepWithLockHeld(MpegStream& stream, MpegDecoder& decoder, PcmBlock& pcm,
                                 const FrameRange& range) {
  StepResult result;
  if (!stream.FrameWaiting()) {
    const FrameStatus status = stream.ReadFrame();
    if (status == EndOfInput) {
      result.Outcome = StepOutcome::EndOfInput;
      return result;
    }
    if (status != FrameRead) {
      result.Outcome = status == FrameRefused ? StepOutcome::Refused : StepOutcome::NoFrame;
      return result;
    }
    stream.HoldFrame();
    // The bit reservoir from before a gap that cost frames is no longer the stream's.
    if (stream.LostFrames() > 0) decoder.ForgetReservoir();
  }
  // The frames lost in front of the frame read come first, one a step, as silence of the
  // stream's frames: they are counted, and a stop or a pause between steps acts on them.
  const bool lost = stream.TakeLostFrame();
  result.Frame = stream.FrameCounter();
  stream.SetFrameCounter(result.Frame + 1);
  result.Header = stream.Header();
  result.FrameLimit = stream.FrameLimit();
  if (result.Frame < range.StartFrame) {
    if (!lost) decoder.SkipFrame(stream);
    result.Outcome = StepOutcome::Skipped;
  } else if (result.Frame > range.EndFrame) {
    result.Outcome = StepOutcome::PastEnd;
  } else {
    if (lost)
      decoder.DecodeLostFrame(stream.Header(), pcm);
    else
      decoder.DecodeFrame(stream, pcm);
    result.Outcome = StepOutcome::Decoded;
  }
  return result;
}

}  // namespace mpeg
