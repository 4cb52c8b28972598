// The standard initial values of Blowfish's P-array and S-boxes (digits of
// pi), used by the Blowfish core's key schedule.
#pragma once

#include <cstdint>

namespace ruv::cores {

extern const std::uint32_t kBlowfishInitialP[18];
extern const std::uint32_t kBlowfishInitialS[4][256];

}  // namespace ruv::cores
