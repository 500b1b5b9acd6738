/*
 * Defines the version and release date texts as constant character arrays.
 */
#include "console/version.h"

namespace zantobel {

const char kVersion[] = "1.30";
const char kReleaseDate[] = "22-Dec-2026";

}  // namespace zantobel
