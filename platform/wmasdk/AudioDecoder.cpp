/*
 * Turns the file's audio into placed PCM blocks. Open checks the stream's channel count and rate,
 * then fixes the resampler's output and the limits of the placer and the packet times from what
 * the demuxer declares. Next takes from the placer first and, only when it holds nothing, asks the
 * decoder for a frame. The decoder is fed by Feed, which reads one packet ahead so that
 * PacketTimes can check each packet's time against the next one's. Seek resets demuxer, times,
 * resampler, decoder and placer together, and Next and Seek refuse until Open has succeeded.
 */
#include "platform/wmasdk/AudioDecoder.h"

#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
}

AudioDecoder::~AudioDecoder() {
  av_packet_free(&ahead_);
  av_packet_free(&packet_);
}

bool AudioDecoder::Open(const std::string& path) {
  if (!demuxer_.Open(path) || !decoder_.Open(*demuxer_.Codec(), demuxer_.Parameters()))
    return false;
  const int channels = decoder_.Channels();
  const int rate = decoder_.SampleRate();
  // A count or rate the resampler cannot take rejects the file before any packet is allocated.
  if (channels < 1 || channels > Resampler::MaxChannels || rate < 1 ||
      rate > Resampler::MaxSampleRate)
    return false;
  channels_ = static_cast<uint32_t>(channels);
  sampleRate_ = static_cast<uint32_t>(rate);
  packet_ = av_packet_alloc();
  ahead_ = av_packet_alloc();
  if (packet_ == nullptr || ahead_ == nullptr) return false;

  resampler_.SetOutput(channels_, sampleRate_);
  SamplePlacer::Limits limits;
  limits.sampleRate = sampleRate_;
  limits.channels = channels_;
  limits.latestMs = demuxer_.LatestMs();
  // An estimated duration (from the bit rates) gives the placer -1 here, not that estimate.
  limits.declaredEndMs = demuxer_.DeclaredDuration() ? demuxer_.DurationMs() : -1;
  limits.packetSamples = demuxer_.PacketSamples(sampleRate_);
  placer_.Open(limits);
  times_.Open(limits.latestMs);
  times_.StartAtOrigin(demuxer_.Time());
  opened_ = true;
  return true;
}

bool AudioDecoder::PlaceFrame(std::vector<uint8_t>& block) {
  AVFrame& frame = decoder_.Frame();
  // The frame is unreferenced whether or not it converted, so the decoder can fill it on the next
  // Receive.
  const bool converted = resampler_.Configure(frame) && resampler_.Convert(&frame, block);
  if (converted)
    placer_.Place(block, frame.nb_samples, {frame.pts, decoder_.HeldBack(), decoder_.Draining()},
                  demuxer_.Time());
  av_frame_unref(&frame);
  return converted;
}

bool AudioDecoder::PlaceRest(std::vector<uint8_t>& block) {
  // Set before the flush, so that Next never asks the decoder again, even when the flush fails.
  finished_ = true;
  if (!resampler_.Convert(nullptr, block)) return false;
  placer_.PlaceNext(block);
  return true;
}

void AudioDecoder::ReadAhead() {
  if (hasAhead_) return;
  aheadResult_ = demuxer_.Read(*ahead_);
  hasAhead_ = true;
}

void AudioDecoder::DropAhead() {
  // Only a Packet result holds a reference to release; End and Failed leave nothing in ahead_.
  if (hasAhead_ && aheadResult_ == Demultiplexer::Result::Packet) av_packet_unref(ahead_);
  hasAhead_ = false;
}

bool AudioDecoder::Feed() {
  for (;;) {
    ReadAhead();
    // The result is used up here, End and Failed included, so the next ReadAhead reads afresh.
    hasAhead_ = false;
    switch (aheadResult_) {
      case Demultiplexer::Result::Failed: return false;
      case Demultiplexer::Result::End: return decoder_.SendEnd();
      case Demultiplexer::Result::Packet: break;
    }
    av_packet_move_ref(packet_, ahead_);
    // Damage met while reading ahead is passed over from the packet after this one.
    demuxer_.Keep(*packet_);
    // The packet after this one stays in ahead_ and is what the next Feed takes.
    ReadAhead();
    std::optional<int64_t> next;
    if (aheadResult_ == Demultiplexer::Result::Packet && ahead_->pts != AV_NOPTS_VALUE)
      next = ahead_->pts;
    int64_t pts = packet_->pts;
    // Decide may correct pts, which is written back before feeding; a dropped packet is released
    // and the loop takes the next.
    if (times_.Decide(pts, packet_->duration, next, demuxer_.Time()) ==
        PacketTimes::Verdict::Drop) {
      av_packet_unref(packet_);
      continue;
    }
    packet_->pts = pts;
    placer_.Fed(packet_->pts, packet_->duration, demuxer_.Time());
    const bool sent = decoder_.Send(*packet_);
    av_packet_unref(packet_);
    return sent;
  }
}

AudioDecoder::Step AudioDecoder::Next(std::vector<uint8_t>& block, uint32_t& msTime) {
  if (!opened_ || !decoder_.Ready()) return Step::Failed;
  touched_ = true;
  for (;;) {
    switch (placer_.Take(block, msTime)) {
      case SamplePlacer::Taken::Block: return Step::Block;
      case SamplePlacer::Taken::PastBound: return Step::Failed;
      case SamplePlacer::Taken::Nothing: break;
    }
    if (finished_) {
      // One cut short fails once it has given what it holds, without silence for the rest.
      if (endChecked_ || demuxer_.CutShort()) break;
      // The lost end is placed at most once; the loop then takes what the placer gives for it.
      endChecked_ = true;
      placer_.PlaceLostEnd(demuxer_.Time());
      continue;
    }
    switch (decoder_.Receive()) {
      case PacketDecoder::Result::Frame:
        if (!PlaceFrame(block)) return Step::Failed;
        break;
      case PacketDecoder::Result::End:
        if (!PlaceRest(block)) return Step::Failed;
        break;
      case PacketDecoder::Result::NeedsPacket:
        if (!Feed()) return Step::Failed;
        break;
      case PacketDecoder::Result::Failed: return Step::Failed;
    }
  }
  block.clear();
  // A file that gave no sample at all held no audio the decoder could read.
  return placer_.DeliveredAny() && !demuxer_.CutShort() ? Step::End : Step::Failed;
}

bool AudioDecoder::Seek(uint32_t msTime) {
  if (!opened_ || !decoder_.Ready()) return false;
  // Nothing read yet: the file is at its start already, exactly.
  if (msTime == 0 && !touched_) return true;
  // A duration of 0 is unknown and bounds nothing.
  if (DurationMs() != 0 && msTime > DurationMs()) return false;  // past the end
  if (!demuxer_.Seek(msTime)) return false;
  // The packet read ahead belongs to the old position.
  DropAhead();
  times_.StartAnywhere();
  resampler_.Reset();
  if (!decoder_.Restart(demuxer_.Parameters())) return false;  // Next answers Failed from now on
  placer_.Seek(msTime);
  finished_ = false;
  endChecked_ = false;
  touched_ = true;
  return true;
}
