#include "giro/branch_split.h"

namespace giro {

void RCL() { split_for_branches(true); }

}  // namespace giro
