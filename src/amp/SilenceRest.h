#pragma once

// When the amp chain and the effects rack stop computing on silence: once nothing reached them
// for this long and nothing they gave out rose above this level (-120 dBFS). Both wake by the
// first-note rule, so a rest is never heard.
namespace SilenceRest
{
inline constexpr float afterSeconds = 1.0f;
inline constexpr float level = 1.0e-6f;
} // namespace SilenceRest
