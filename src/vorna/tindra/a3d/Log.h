#pragma once
// The animation player's log channel, "animationA3d", at information level: missing textures
// and records refused while reading.
#include "vorna/Log.h"

namespace vorna::tindra::a3d {

LogChannel& animation_log();

}  // namespace vorna::tindra::a3d
