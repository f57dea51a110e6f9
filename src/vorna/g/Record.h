#pragma once
// Helpers of the animation records.
#include "vorna/stream.h"

namespace vorna::g {

// Markers of the records that carry one.
inline constexpr int kMarker0 = int(0xFFFFFF00u);
inline constexpr int kMarker1 = int(0xFFFFFF01u);
inline constexpr int kMarker2 = int(0xFFFFFF02u);

// Moves the read position back by n bytes, when the stream can: it has a buffer and has not
// failed. Readers of records without their marker use it to read the marker word again as data.
void step_back(io::IStream& in, int n);

// Fails the stream for a record that cannot be right, with the text as the failure's message
// (raising under the stream's mask). The line goes to the stream layer's error channel.
void fail_record(io::IStream& in, const char* text);

}  // namespace vorna::g
