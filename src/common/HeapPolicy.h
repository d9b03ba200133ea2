#pragma once

#include <QtGlobal>

// How the C library keeps the heap, set once for the kind of process that runs.

// The window frees and takes again the same few MiB at every refresh of a large folder, and the
// C library would hand them back to the system each time, to fault them in again page by page.
// From here on the freed heap is kept for reuse, up to a bound, and blocks below a few MiB come
// from it rather than from mappings of their own. For the window's process, at its start.
void keepFreedHeapForReuse();

// Asks for the heap a one-off command is about to fill to come in huge pages: a command that
// builds tens of MiB of document and lists would otherwise touch thousands of small pages, each
// a fault of its own, which costs it more than the work. The heap keeps the room once freed,
// and large blocks come from it too, so the request outlasts the first allocations. Only for a
// process that ends with its command: the window's heap is left as it is.
void preferHugeHeapPages(qint64 bytes);
