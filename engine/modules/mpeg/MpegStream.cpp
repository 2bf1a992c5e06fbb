/*
 * Opening a stream resets the reader, any waiting frame and the frame count, so nothing from the
 * previous input carries over.
 */
#include "engine/modules/mpeg/MpegStream.h"

namespace mpeg {

void MpegStream::Open(const InputSource& source, QVByteBool* canSetPosition) {
  input_.Open(source, canSetPosition);
  reader_.Reset();
  DropWaitingFrame();
  // Position queries count from zero again, the new input's first frame being frame 0.
  frameCounter_ = 0;
}

}  // namespace mpeg
