// The time each packet of the stream is placed by. A packet's own time is one bit of one packet
// of the file, so it is believed only where another packet bears it out: when it agrees with
// the end of the packet placed before it, or when the packet read after it agrees with it (a
// gap, as packets were lost before it, or a packet read again after damage, given once only).
// A time that neither bears out is damage of that packet: the packet is placed right after
// the one before it, or dropped when it lies behind. So a damaged time or a lost packet moves
// no other packet, the file's first included: the stream starts at the origin, the time the
// format starts its streams at, whatever the first packet read says.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/wmasdk/StreamTime.h"

class PacketTimes {
 public:
  enum class Verdict { Place, Drop };

  // latestMs: the latest time, in ms, a packet may carry; 0 when no time is believed (each
  // packet is then placed by its own time, as read).
  void Open(int64_t latestMs) { latestMs_ = latestMs; }
  // Reading begins at the stream's start: the first packet is expected at the origin.
  void StartAtOrigin(const StreamTime& time);
  // Reading begins where a seek landed: the first packet's time is taken as it is.
  void StartAnywhere() { hasEnd_ = false; }

  // Decides the time of a packet (`pts`, replaced where its own is damage) of `duration`, with
  // the time of the packet read after it (none at the end of the data): Place it by `pts`,
  // or Drop it.
  Verdict Decide(int64_t& pts, int64_t duration, std::optional<int64_t> next,
                 const StreamTime& time);

 private:
  bool Plausible(int64_t pts, const StreamTime& time) const;

  int64_t latestMs_ = 0;
  bool hasEnd_ = false;
  int64_t end_ = 0;       // where the packet placed last ends
  int64_t duration_ = 0;  // the duration of the packet placed last
};
