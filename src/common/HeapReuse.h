#pragma once

// The window frees and takes again the same few MiB at every refresh of a large folder, and the
// C library would hand them back to the system each time, to fault them in again page by page.
// From here on the freed heap is kept for reuse, up to a bound, and blocks below a few MiB come
// from it rather than from mappings of their own. For the window's process, at its start.
void keepFreedHeapForReuse();
