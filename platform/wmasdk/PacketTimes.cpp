#include "platform/wmasdk/PacketTimes.h"

#include <algorithm>
#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

void PacketTimes::StartAtOrigin(const StreamTime& time) {
  hasEnd_ = true;
  end_ = time.origin;
  duration_ = 0;
}

// Within the bound the header gives; without a declared duration no time is believed.
bool PacketTimes::Plausible(int64_t pts, const StreamTime& time) const {
  if (pts == AV_NOPTS_VALUE || latestMs_ == 0 || time.num <= 0 || time.den <= 0) return false;
  const int64_t ms = av_rescale_q(pts - time.origin, {time.num, time.den}, {1, 1000});
  return ms >= 0 && ms <= latestMs_;
}

PacketTimes::Verdict PacketTimes::Decide(int64_t& pts, int64_t duration,
                                         std::optional<int64_t> next, const StreamTime& time) {
  if (latestMs_ == 0) return Verdict::Place;
  // No packet lasts longer than a 32-bit time reaches.
  const int64_t length = duration > 0 ? std::min<int64_t>(duration, INT32_MAX) : duration_;
  if (!hasEnd_) {
    // The first packet after a seek: nothing before it to bear its time out or refute it.
    if (Plausible(pts, time)) {
      hasEnd_ = true;
      end_ = pts + length;
      duration_ = length;
    }
    return Verdict::Place;
  }
  // Times and durations are rounded to the time base's millisecond: a time one off is in
  // order. A packet's duration is an estimate from its size, close for a constant bit rate
  // only, so a time off by less than half a packet is still taken as it is where the next
  // packet bears out neither it nor the place after the one before.
  const int64_t rounding = std::max<int64_t>(1, av_rescale_q(1, {1, 1000}, {time.num, time.den}));
  const int64_t half = (duration_ > 0 ? duration_ : length) / 2;
  const auto near = [](int64_t a, int64_t b, int64_t slack) {
    return a >= b - slack && a <= b + slack;
  };
  const bool own = Plausible(pts, time);
  const bool after = next.has_value() && Plausible(*next, time);
  const bool nextFollowsOwn =
      own && after && (near(*next, pts + length, rounding) || near(*next, pts, rounding));
  const bool nextFollowsEnd = after && near(*next, end_ + length, rounding);
  Verdict verdict = Verdict::Place;
  if (own && near(pts, end_, rounding)) {
    // In order.
  } else if (nextFollowsOwn && !nextFollowsEnd) {
    // Borne out by the next packet, which follows it or is it read again: a gap before it,
    // or a packet read again.
    if (pts < end_) verdict = Verdict::Drop;
  } else if (nextFollowsEnd) {
    // Its own time is damage: the next packet follows it in place.
    pts = end_;
  } else if (own && near(pts, end_, half - 1)) {
    // Off by less than half a packet, and nothing says otherwise.
  } else if (own && pts < end_) {
    // Behind, and nothing shows it in place: read again, or a damaged time.
    verdict = Verdict::Drop;
  } else {
    // Its own time is damage: it follows the packet before it.
    pts = end_;
  }
  if (verdict == Verdict::Place) {
    end_ = pts + length;
    duration_ = length;
  }
  return verdict;
}
