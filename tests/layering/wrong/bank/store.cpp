// A store that shows a dialog: the layering check must refuse it.
#include "widgets/messagebox.h"
