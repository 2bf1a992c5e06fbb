/*
 * Decodes MPEG audio frames into PCM for the owner's PcmBlock. DecoderSetup must run before any
 * decoding: it allocates the block, picks the kernels, builds the layer tables and marks the
 * decoder ready; until then the decode calls return without output. Each layer decoder fills the
 * shared subband slots and returns a slot count, and SynthesizeSlots turns that many slots into
 * PCM. Layer III also keeps overlap and main data from frame to frame, which SkipFrame,
 * ForgetReservoir and Restart update or clear.
 */
#include "engine/modules/mpeg/MpegDecoder.h"

#include <cstring>

#include "engine/modules/common/ModuleFailure.h"
#include "engine/modules/mpeg/Layer1Decoder.h"
#include "engine/modules/mpeg/Layer2Decoder.h"
#include "engine/modules/mpeg/Layer3Frame.h"
#include "engine/modules/mpeg/Layer3State.h"

namespace mpeg {

MpegDecoder::MpegDecoder()
    : kernels_{},
      layer3_(std::make_unique<Layer3State>()),
      slots_(std::make_unique<SubbandSlots>()) {}

MpegDecoder::~MpegDecoder() = default;

void MpegDecoder::DecoderSetup(const DecoderSettings& settings, PcmBlock& pcm) {
  if (!pcm.Allocate(settings.BufferSize)) RaiseModuleFailure(qvInternalError);
  // Any non-zero setting becomes 1, e.g. 2 gives 1, so later branches only see 0 (full rate) or 1
  // (half rate).
  downsampleLevel_ = settings.DownsampleLevel != 0 ? 1 : 0;
  kernels_ = ChooseKernels(settings.Kernels);
  // The Layer III tables are built from the kernels just chosen, so that choice comes first.
  BuildLayer3Tables(*layer3_, downsampleLevel_, kernels_);
  BuildLayer2Tables(layer2_);
  synthesis_.BuildSynthesisTables(settings.SynthesisScale);
  synthesis_.ClearHistory();
  decoderReady_ = true;
}

void MpegDecoder::ForgetReservoir() { ResetLayer3Reservoir(*layer3_); }

void MpegDecoder::Restart() {
  synthesis_.ClearHistory();
  std::memset(layer3_->Overlap, 0, sizeof layer3_->Overlap);
  layer3_->OverlapToggle[0] = layer3_->OverlapToggle[1] = 0;
  ForgetReservoir();
}

void MpegDecoder::DecodeFrame(MpegStream& stream, PcmBlock& pcm) {
  // Before set-up, or without a PCM buffer, the frame is dropped and the cursor is not moved.
  if (!decoderReady_ || pcm.Data() == nullptr) return;
  const FrameHeader& header = stream.Header();
  BitCursor& bits = stream.Cursor();
  int count = 0;
  switch (header.Layer) {
    case 1:
      if (header.CrcPresent) bits.ReadBits(16);
      count = DecodeLayer1(bits, header, layer2_, downsampleLevel_, *slots_);
      break;
    case 2:
      if (header.CrcPresent) bits.ReadBits(16);
      count = DecodeLayer2(bits, header, layer2_, downsampleLevel_, *slots_);
      break;
    case 3:
      // The side information starts with the check word; Layer III skips it itself.
      count = DecodeLayer3(*layer3_, header, stream.Body(), *slots_);
      break;
    // Any other layer leaves the count at 0, so no slots are synthesised.
    default: break;
  }
  SynthesizeSlots(count, header.Channels == 2, pcm);
}

void MpegDecoder::SkipFrame(const MpegStream& stream) {
  const FrameHeader& header = stream.Header();
  if (header.Layer == 3) SkipLayer3Frame(*layer3_, header, stream.Body());
}

void MpegDecoder::DecodeLostFrame(const FrameHeader& header, PcmBlock& pcm) {
  if (!decoderReady_ || pcm.Data() == nullptr) return;
  int count;
  if (header.Layer == 3) {
    count = SilentLayer3Frame(*layer3_, header, *slots_);
  } else {
    count = header.SlotsPerFrame();
    // Zeroed slots go through the synthesis like decoded ones, giving silence with the right
    // sample count.
    std::memset(slots_->Samples, 0, sizeof slots_->Samples);
  }
  SynthesizeSlots(count, header.Channels == 2, pcm);
}

void MpegDecoder::SynthesizeSlots(int count, bool stereo, PcmBlock& pcm) {
  double(*left)[32] = slots_->Samples[0];
  double(*right)[32] = slots_->Samples[1];
  // The rate and the channel count hold for the whole frame: one choice, then the slots.
  if (downsampleLevel_ == 0) {
    for (int s = 0; s < count; ++s) {
      if (stereo) {
        synthesis_.SynthesizeSlot(left[s], right[s], pcm.Data(), &pcm.PcmFill);
      } else {
        synthesis_.SynthesizeMono(left[s], pcm.Data(), &pcm.PcmFill);
      }
      // Runs after every slot, so each block is handed on as soon as it fills.
      pcm.WriteIfFull();
    }
  } else {
    for (int s = 0; s < count; ++s) {
      if (stereo) {
        synthesis_.SynthesizeSlotHalf(left[s], right[s], pcm.Data(), &pcm.PcmFill);
      } else {
        synthesis_.SynthesizeMonoHalf(left[s], pcm.Data(), &pcm.PcmFill);
      }
      pcm.WriteIfFull();
    }
  }
}

}  // namespace mpeg
