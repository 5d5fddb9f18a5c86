#pragma once

namespace corvala::shell {

// Registers the painted pictures (":/pictures/...") kept in the static
// library; safe to call more than once.
void initPictures();

} // namespace corvala::shell
