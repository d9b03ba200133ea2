#include "app/quirebay.h"

// The configuration dialog is not part of this build yet.
void quirebay::config() {}
