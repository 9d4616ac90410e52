// What the tests of the embedded-data table reach inside it for. Not for the program,
// which never removes an entry.
#pragma once

namespace gfx {

// Empties the table, so that a test starts from nothing registered.
void ClearEmbeddedForTests();

}  // namespace gfx
