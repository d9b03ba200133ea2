#pragma once

#include <QtGlobal>

// Asks for the heap a one-off command is about to fill to come in huge pages: a command that
// builds tens of MiB of document and lists would otherwise touch thousands of small pages, each
// a fault of its own, which costs it more than the work. The heap keeps the room once freed,
// and large blocks come from it too, so the request outlasts the first allocations. Only for a
// process that ends with its command: the window's heap is left as it is.
void preferHugeHeapPages(qint64 bytes);
