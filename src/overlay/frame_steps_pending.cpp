// Frame steps whose behaviour is not built yet do nothing. Each body moves to its own file when
// that step is built.

#include "overlay/frame_steps.h"

namespace kmap {

void matchGameFinds(OverlayState&, const GameItemCatalog&, LearnedItems&, DrainedFinds&) {}

void chooseBlipTargets(OverlayState&, const PlayerState&, std::vector<BlipTarget>&) {}

}  // namespace kmap
