// The ratio codes' texts: a quotient of two counters in fixed-point notation.
#pragma once

#include <cstdint>
#include <string>

namespace zantobel {

// dividend / divisor with decimals digits after the point, right-justified
// with blanks in width characters; "N/A" when divisor is 0.
//
// The quotient is a Real40 and its digits come from a scaled Real40, so the
// text rounds as that 48-bit form does, not as double precision
// would: 87/8 gives "10.87", 1/8 gives "0.13", -1/1000 gives "-0.00".
std::string RenderRatio(std::int32_t dividend, std::int32_t divisor, int width, int decimals);

}  // namespace zantobel
