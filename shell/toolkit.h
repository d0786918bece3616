#pragma once

// Every control family of a practice program's windows, for the windows that use
// them all.

#include "buttons.h"
#include "frame.h"
#include "label.h"
#include "list_box.h"
#include "menu.h"
#include "text_box.h"
#include "variable.h"
#include "window.h"
