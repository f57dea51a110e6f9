/*
 * Gives the animation log channel, built on first call and then shared.
 */
#include "vorna/tindra/a3d/Log.h"

namespace vorna::tindra::a3d {

LogChannel& animation_log() {
  static LogChannel channel("animationA3d", kLogInformation, 0);
  return channel;
}

}  // namespace vorna::tindra::a3d
