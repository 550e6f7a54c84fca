// The shared widgets know nothing of the feature windows.
#include "compose/ui/composesettingsdialog.h"
