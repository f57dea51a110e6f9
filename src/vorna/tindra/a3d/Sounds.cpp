/*
 * Keeps the installed sound service in one atomic pointer, so installing and looking it up never
 * race.
 */
#include "vorna/tindra/a3d/Sounds.h"

#include <atomic>

namespace vorna::tindra::a3d {
namespace {

std::atomic<SoundService*> installed{nullptr};

}  // namespace

void set_sound_service(SoundService* service) { installed = service; }
SoundService* sound_service() { return installed; }

}  // namespace vorna::tindra::a3d
